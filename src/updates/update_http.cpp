/*
 * Performs HTTPS GET requests with libcurl, one Impl per hop, and lets the caller pull the body in
 * pieces. open_update checks the address, starts a hop and pumps until the final headers are in;
 * then it follows a redirect with a fresh hop or hands the open transfer to an UpdateResponse.
 * From there read() drives the same pump, inside which libcurl calls on_header and on_write. These
 * callbacks share the buffer, offset and flags with the reader without a lock, because they run on
 * the thread that pumps.
 */
#include "updates/update_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>
#include <string_view>

#include "base/build_settings.h"
#include "base/text_trim.h"
#include "base/update_error.h"
#include "updates/trusted_url.h"

namespace tarnwick {

namespace {

constexpr int MAX_REDIRECTS = 10;
// How long one wait for network activity lasts before the cancel flag is
// looked at again.
constexpr int CANCEL_POLL_MS = 50;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Other 3xx answers, such as 304, are not followed; open_update reports them as UpdateHttpStatus.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a Location header leads to: an absolute one as the server wrote
// it, so that the trust check sees exactly that; a relative one resolved
// against the address that answered.
std::string redirect_target(const std::string& base, const std::string& location) {
    CURLU* handle = curl_url();
    if (!handle) throw std::bad_alloc();
    std::string target = location;
    if (curl_url_set(handle, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        char* resolved = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &resolved, 0) == CURLUE_OK) {
            target = resolved;
            curl_free(resolved);
        }
    }
    curl_url_cleanup(handle);
    return target;
}

struct StringList {
    curl_slist* list = nullptr;
    ~StringList() { curl_slist_free_all(list); }
    void add(const std::string& line) {
        // On failure curl_slist_append returns null and leaves the old list alone, so `list` is
        // replaced only after the test; otherwise the old entries would leak.
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) throw std::bad_alloc();
        list = longer;
    }
};

}  // namespace

// One hop: a request and its response, driven through a multi handle so that
// the caller pulls the body and can stop between waits.
struct UpdateResponse::Impl {
    const CancelFlag* cancel = nullptr;
    std::string url;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    StringList headers;
    StringList connect_to;
    char error_buffer[CURL_ERROR_SIZE] = {};
    // The bytes from `offset` on are unread; once `offset` reaches the size, the next piece may
    // replace them.
    std::string buffer;
    std::size_t offset = 0;
    std::optional<std::string> location;
    bool headers_done = false;
    bool paused = false;
    bool done = false;
    CURLcode result = CURLE_OK;

    // The easy handle leaves the multi handle before either is freed, as libcurl requires. The
    // header lists and the error buffer it points to are members, so they still exist while this
    // body runs.
    ~Impl() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::size_t length = size * count;
        const std::string_view line(data, length);
        // A blank line ends a header block.
        if (length <= 2 && (length == 0 || data[0] == '\r' || data[0] == '\n')) {
            long status = 0;
            curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200) self->headers_done = true;  // not after "100 Continue"
        } else if (line.substr(0, 5) == "HTTP/") {
            // A new status line starts another header block, for example after "100 Continue", so
            // a Location from the block before must not survive.
            self->location.reset();
        } else if (line.size() > 9 && ascii_lowercase(std::string(line.substr(0, 9))) == "location:") {
            // Kept as sent: libcurl gives its redirect address only once the body has been read.
            std::string value(line.substr(9));
            const auto first = value.find_first_not_of(" \t");
            const auto last = value.find_last_not_of(" \t\r\n");
            // A header with nothing but blanks gives an empty location, which open_update treats
            // as no redirect target.
            self->location =
                first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
        return length;
    }

    // Keeps one piece at a time: while the last one is unread the transfer
    // pauses and libcurl holds the data.
    static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        // libcurl delivers the refused data again after the transfer is resumed, so nothing is
        // lost.
        if (self->offset < self->buffer.size()) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self->buffer.assign(data, size * count);
        self->offset = 0;
        return size * count;
    }

    void start(const UpdateServer& server) {
        // A local static is constructed once even when several threads arrive together, so the
        // global set-up is finished before the first handle is made.
        static CurlGlobal global;
        multi = curl_multi_init();
        easy = curl_easy_init();
        // If only one of the handles was created, ~Impl frees it when the exception destroys the
        // Impl.
        if (!multi || !easy) throw UpdateNetworkError("The network library could not be initialised.");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Requests run on a worker thread, where libcurl's signal-based time-outs must not be
        // used.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        // With automatic redirects libcurl would contact the new address before open_update could
        // check it.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Covers the connection phase only. There is no limit on the whole transfer, so a large
        // body may take as long as it keeps moving.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(server.timeout_seconds));
        // A transfer fails when it stops moving for the whole period; a paused
        // transfer is not measured.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(server.timeout_seconds));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!server.ca_bundle.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, server.ca_bundle.c_str());
        // libcurl keeps only a pointer to this list and to the header list, so both live in the
        // Impl for as long as the handle does.
        for (const auto& entry : server.connect_to) connect_to.add(entry);
        if (connect_to.list) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to.list);
        headers.add("User-Agent: Tarnwick/" TARNWICK_VERSION);
        headers.add("Cache-Control: no-cache");
        // No decoding is switched on in libcurl, so a compressed body would reach the caller still
        // compressed.
        headers.add("Accept-Encoding: identity");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
        // The callbacks get the raw address of this object, so an Impl must stay where it is after
        // start(); the unique_ptr moves only the pointer.
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            throw UpdateNetworkError("The network library could not start the request.");
    }

    // Lets the transfer move once, waiting at most CANCEL_POLL_MS for activity.
    void pump() {
        if (cancel->is_set()) throw UpdateCancelled();
        // Resuming with unread bytes would only make on_write pause again. The flag is cleared
        // first because curl_easy_pause may call on_write before it returns, and that call may set
        // it anew.
        if (paused && offset >= buffer.size()) {
            paused = false;
            curl_easy_pause(easy, CURLPAUSE_CONT);
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            throw UpdateNetworkError("The network library failed.");
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        }
        // Waits only when there is nothing to read and the transfer goes on; otherwise data that
        // is ready would be held back for up to 50 ms.
        if (!done && offset >= buffer.size()) curl_multi_poll(multi, nullptr, 0, CANCEL_POLL_MS, nullptr);
    }

    [[noreturn]] void fail() const {
        // libcurl leaves the buffer empty for some errors; the general text for the result code
        // then stands in.
        std::string message = error_buffer[0] ? error_buffer : curl_easy_strerror(result);
        if (!message.empty() && message.back() != '.') message += '.';
        throw UpdateNetworkError(message);
    }

    long status() const {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
};

UpdateResponse::UpdateResponse(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UpdateResponse::~UpdateResponse() = default;

const std::string& UpdateResponse::url() const {
    return impl_->url;
}

std::string UpdateResponse::read(std::size_t max) {
    Impl& self = *impl_;
    while (self.offset >= self.buffer.size() && !self.done) self.pump();
    // pump() checks the flag too, but it does not run when bytes are already waiting.
    if (self.cancel->is_set()) throw UpdateCancelled();
    // With 16000 bytes waiting and a `max` of 8192, two calls return 8192 and 7808 bytes without
    // touching the network. Waiting bytes go out before a failure is reported, so a transfer that
    // breaks off still gives its last piece before the throw.
    if (self.offset < self.buffer.size()) {
        const std::size_t length = std::min(max, self.buffer.size() - self.offset);
        std::string piece = self.buffer.substr(self.offset, length);
        self.offset += length;
        return piece;
    }
    if (self.result != CURLE_OK) self.fail();
    return {};
}

std::unique_ptr<UpdateResponse> open_update(const std::string& url, const CancelFlag& cancel,
                                            const UpdateServer& server) {
    std::string address = trusted_url(url, server);
    for (int redirects = 0;; ++redirects) {
        auto impl = std::make_unique<UpdateResponse::Impl>();
        impl->cancel = &cancel;
        impl->url = address;
        impl->start(server);
        while (!impl->headers_done && !impl->done) impl->pump();
        // The transfer ended without a final header block, for example because no connection was
        // made.
        if (!impl->headers_done) impl->fail();
        const long status = impl->status();
        if (is_redirect(status) && impl->location && !impl->location->empty()) {
            // Checked before anything is sent to the new address.
            address = trusted_url(redirect_target(impl->url, *impl->location), server);
            // The count is 0 for the first request, so ten redirects are followed and the eleventh
            // is refused. On `continue` the old Impl is destroyed, which ends its transfer with
            // the redirect's body unread.
            if (redirects == MAX_REDIRECTS) throw UpdateNetworkError("Too many redirects.");
            continue;
        }
        if (status < 200 || status > 299) throw UpdateHttpStatus(status);
        trusted_url(impl->url, server);
        // A status such as 204 or 206 passes the range test above, but its body is not the whole
        // file.
        if (status != 200) throw UpdateError("The update server did not return a complete file.");
        return std::make_unique<UpdateResponse>(std::move(impl));
    }
}

}  // namespace tarnwick
