/*
 * Sends HTTP requests through one reused libcurl handle per session and gives back the final reply
 * or throws. HttpSession::perform encodes the address, runs one hop per request and follows
 * permitted redirects itself, so that each target is checked before it is contacted. A hop refills
 * the handle's options and runs the transfer; meanwhile the callbacks fill an Exchange with the
 * parsed headers and pass the body either into memory or to the request's on_body. The constructor
 * builds the authorization line once, and each hop decides anew whether its address may receive
 * it. Requests share the handle, so they must run one after another.
 */
#include "service/http_session.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "base/build_settings.h"
#include "base/text_trim.h"
#include "service/api_key_text.h"
#include "service/multipart_body.h"
#include "service/transfer_trouble.h"

namespace tarnwick {

namespace {

// Redirects followed, not requests made: with 10, perform sends at most 11 requests and throws
// when the eleventh is answered by yet another redirect.
constexpr int MAX_REDIRECTS = 10;
constexpr long DOWNLOAD_PIECE = 256 * 1024;  // largest piece handed to a body callback
// These sizes are long because curl_easy_setopt is variadic and reads such options as long; a
// plain int would be passed with the wrong type.
constexpr long UPLOAD_BUFFER = 1024 * 1024;

// Scheme and host are held in lower case and the port is always filled in, so comparing the
// strings compares the origins.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

// Gives nothing when libcurl cannot parse the text, which the callers treat as a refusal.
// CURLU_DEFAULT_PORT supplies the scheme's port when none is written, so an HTTPS address without
// a port equals the same one with port 443.
std::optional<UrlParts> parse_url(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<UrlParts> result;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        // All three start as null because the chain below stops at the first failure, and the
        // curl_free calls then run on pointers that were never filled.
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            result = UrlParts{ascii_lowercase(scheme), ascii_lowercase(host), port};
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    return result;
}

// Stands in for the reason text when the status line has none, as with HTTP/2. A bare 404 becomes
// "Not Found"; a code not listed, such as 418, becomes "HTTP status 418".
std::string standard_reason(long status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "HTTP status " + std::to_string(status);
    }
}

// Both addresses must parse, use HTTPS and agree in host and port. An API base on plain HTTP
// therefore never receives the key, and neither does port 8443 on the API's host when the API uses
// 443.
bool key_allowed(const std::optional<UrlParts>& api, const std::string& url) {
    const auto target = parse_url(url);
    return target && api && target->scheme == "https" && api->scheme == "https" &&
           target->host == api->host && target->port == api->port;
}

// Outside ApiHostOnly any HTTPS host will do. That does not spread the key, since hop applies
// key_allowed to the new address separately.
bool redirect_allowed(RedirectRule rule, const std::optional<UrlParts>& api, const std::string& url) {
    if (rule == RedirectRule::ApiHostOnly) return key_allowed(api, url);
    const auto target = parse_url(url);
    return target && target->scheme == "https";
}

// The URL with every byte that a URL cannot carry as it is (controls, space,
// non-ASCII and the few characters RFC 3986 excludes) percent-encoded; an
// existing escape stays as it is.
std::string encode_url(const std::string& url) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    static constexpr std::string_view UNSAFE = " \"<>\\^`{|}";
    std::string out;
    out.reserve(url.size());
    for (const unsigned char c : url) {
        // The loop variable is unsigned so that bytes from 0x80 up compare as large values and
        // index HEX correctly: 0xE9 gives HEX[14] and HEX[9], "%E9". The percent sign is not in
        // UNSAFE, which is what keeps "%20" from turning into "%2520".
        if (c <= 0x20 || c >= 0x7F || UNSAFE.find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A header list that is wiped and freed however the request ends, since one
// of its lines holds the key.
struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    // The destructor frees the nodes, so a copy would free them a second time.
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() {
        // curl_slist_append copies each string, so these copies have to be wiped here, before the
        // list is freed.
        for (curl_slist* item = list; item; item = item->next) {
            if (item->data) OPENSSL_cleanse(item->data, std::strlen(item->data));
        }
        curl_slist_free_all(list);
    }
    void add(const std::string& header) {
        // On failure libcurl returns null and leaves the old list intact. Assigning only after the
        // check keeps that list reachable for the destructor.
        curl_slist* longer = curl_slist_append(list, header.c_str());
        if (!longer) throw std::bad_alloc();
        list = longer;
    }
};

// Other 3xx codes, such as 304, count as final answers. Callers also require a Location header,
// because without one there is nowhere to go.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// State of one hop (one request and its response).
struct Exchange {
    // Borrowed from the caller of hop; the callbacks use it only while curl_easy_perform runs.
    const HttpRequest* request = nullptr;
    HttpResponse response;
    bool location_seen = false;
    long status = 0;  // of the status line last read
    // Both sizes are kept until the blank line that ends the headers, because the status decides
    // which one describes the whole file.
    std::optional<std::uint64_t> content_length;
    std::optional<std::uint64_t> range_total;
    // The exception a callback caught, if any; hop throws it again in preference to libcurl's own
    // error code.
    std::exception_ptr failure;
};

std::optional<std::uint64_t> number_at(const std::string& text, std::size_t from) {
    while (from < text.size() && text[from] == ' ') ++from;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; from < text.size() && std::isdigit(static_cast<unsigned char>(text[from])) && digits < 19;
         ++from, ++digits)
        value = value * 10 + static_cast<std::uint64_t>(text[from] - '0');
    if (digits == 0) return std::nullopt;
    return value;
}

// libcurl calls on_header once per complete line, line end included. A status line clears what
// earlier ones left, the named headers fill the fields, and the blank line settles the length and
// publishes the result.
void read_header(Exchange* exchange, const std::string& line) {
    HttpResponse& response = exchange->response;
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (also after "100 Continue"): start the header set again.
        exchange->location_seen = false;
        response.reason.clear();
        response.accepts_ranges = false;
        response.length.reset();
        response.range_start = 0;
        exchange->content_length.reset();
        exchange->range_total.reset();
        exchange->status = 0;
        // For "HTTP/1.1 206 Partial Content" the spaces are at 8 and 12, giving status 206 and
        // reason "Partial Content". Without reason text the result stays empty and hop fills it
        // in.
        const auto first_space = line.find(' ');
        if (first_space != std::string::npos) {
            exchange->status = static_cast<long>(number_at(line, first_space + 1).value_or(0));
        }
        // A missing first space is passed on as npos; adding 1 to it would wrap to 0 and search
        // the line from its start.
        const auto second_space =
            first_space == std::string::npos ? first_space : line.find(' ', first_space + 1);
        if (second_space != std::string::npos) {
            std::string reason = line.substr(second_space + 1);
            while (!reason.empty() &&
                   (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
                reason.pop_back();
            }
            response.reason = reason;
        }
        return;
    }
    // Header names are case-insensitive. Lowering the values as well does no harm, since only
    // "bytes" and digits are read from them.
    const std::string lower = ascii_lowercase(line);
    if (lower.rfind("location:", 0) == 0) {
        exchange->location_seen = true;
    } else if (lower.rfind("accept-ranges:", 0) == 0) {
        // The search starts at 14, just past "accept-ranges:", so a value of "none" gives false.
        response.accepts_ranges = lower.find("bytes", 14) != std::string::npos;
    } else if (lower.rfind("content-length:", 0) == 0) {
        exchange->content_length = number_at(lower, 15);
    } else if (lower.rfind("content-range:", 0) == 0) {
        // "bytes {first}-{last}/{total}"
        const auto unit = lower.find("bytes", 14);
        const auto slash = lower.find('/', 14);
        if (unit != std::string::npos) {
            response.range_start = number_at(lower, unit + 5).value_or(0);
            if (slash != std::string::npos) exchange->range_total = number_at(lower, slash + 1);
        }
    } else if (line == "\r\n" || line == "\n") {
        // The end of a header: a partial body's Content-Length is the part, not the file.
        response.length = exchange->status == 206 ? exchange->range_total : exchange->content_length;
        // Hands the headers to the caller before body bytes arrive, so that on_body can already
        // consult them. Interim 1xx replies and redirects with a Location are left out, as they do
        // not describe the final body. The caller's object must outlive the request.
        if (exchange->request->head && exchange->status >= 200 &&
            !(is_redirect(exchange->status) && exchange->location_seen)) {
            HttpResponse& head = *exchange->request->head;
            head.status = exchange->status;
            head.reason = response.reason;
            head.accepts_ranges = response.accepts_ranges;
            head.length = response.length;
            head.range_start = response.range_start;
        }
    }
}

// Exceptions never cross libcurl's C frames: each callback keeps what was
// thrown and ends the transfer, and the failure is thrown again once
// curl_easy_perform has returned.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    try {
        read_header(exchange, std::string(data, size * count));
    } catch (...) {
        exchange->failure = std::current_exception();
        // Any return value other than the line's length makes libcurl end the transfer.
        return 0;
    }
    return size * count;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    try {
        // Checked before appending, so the body held in memory never exceeds MAX_REPLY_BYTES,
        // whatever length the server announced.
        if (exchange->response.body.size() + length > MAX_REPLY_BYTES) {
            throw ReplyTooLarge("The reply is larger than " +
                                std::to_string(MAX_REPLY_BYTES / (1024 * 1024)) + " MiB.");
        }
        exchange->response.body.append(data, length);
    } catch (const std::bad_alloc&) {
        exchange->failure =
            std::make_exception_ptr(NetworkError("There was not enough memory to read the reply."));
        return CURL_WRITEFUNC_ERROR;
    } catch (...) {
        exchange->failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

// libcurl calls this about once a second even while no data moves, so a
// cancel request ends the transfer promptly.
int on_transfer_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // The cancel pointer needs no null check: hop installs this callback only when the request has
    // one. A non-zero result ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<Exchange*>(user)->request->cancel->is_set() ? 1 : 0;
}

// libcurl takes a return of 0 as the end of the body, so a read failure must be reported with
// CURL_READFUNC_ABORT instead.
std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    try {
        return exchange->request->stream->read(buffer, size * count);
    } catch (...) {
        exchange->failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

}  // namespace

// What the requests of one session share. Each hop resets and refills the single handle, so two
// overlapping requests would overwrite each other's options.
struct HttpSession::Impl {
    std::string api_base;
    std::string ca_bundle;
    std::string authorization;  // wiped when the session ends
    long timeout_seconds;
    // Parsed once from api_base. Empty when that cannot be parsed, in which case key_allowed
    // refuses every address.
    std::optional<UrlParts> api_host;
    CURL* curl = nullptr;

    // Sends one request without following its redirect. json_body may be null for no body;
    // redirect_url comes back empty unless the reply is a redirect with a usable target.
    HttpResponse hop(const HttpRequest& request, const std::string& url, const std::string& method,
                     const std::string* json_body, std::string& redirect_url);
};

namespace {

// The streaming callback needs the handle too, to ask for the status while the transfer is still
// running.
struct WriteContext {
    Exchange* exchange;
    CURL* curl;
};

std::size_t on_write_streamed(char* data, std::size_t size, std::size_t count, void* user) {
    auto* context = static_cast<WriteContext*>(user);
    Exchange& exchange = *context->exchange;
    const std::size_t length = size * count;
    // libcurl may call with no data for an empty body. Returning 0 equals the length, so it counts
    // as success, and on_body is spared an empty piece.
    if (length == 0) return 0;
    long status = 0;
    curl_easy_getinfo(context->curl, CURLINFO_RESPONSE_CODE, &status);
    // Claiming the bytes as handled lets the transfer finish normally, so that hop can read the
    // target and keep the connection usable.
    if (is_redirect(status) && exchange.location_seen) return length;  // the redirect's own page
    exchange.response.status = status;
    try {
        exchange.request->on_body(status, data, length);
    } catch (...) {
        exchange.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

}  // namespace

HttpSession::HttpSession(std::string api_base, std::string ca_bundle, std::string api_key,
                         int timeout_seconds)
    : impl_(std::make_unique<Impl>()) {
    // A function-local static is initialised exactly once, even when two threads create their
    // first sessions together, and before curl_easy_init below.
    static CurlGlobal global;
    // The key is checked before it is copied into the header line, and this parameter is wiped on
    // both the refusing and the accepting path.
    if (!is_valid_api_key(api_key)) {
        OPENSSL_cleanse(api_key.data(), api_key.size());
        throw std::invalid_argument("The API key holds characters that cannot be sent.");
    }
    impl_->api_base = std::move(api_base);
    impl_->ca_bundle = std::move(ca_bundle);
    impl_->authorization = "Authorization: Bearer " + api_key;
    OPENSSL_cleanse(api_key.data(), api_key.size());
    impl_->timeout_seconds = timeout_seconds;
    // Reads the member, because the parameter was moved from above.
    impl_->api_host = parse_url(impl_->api_base);
    impl_->curl = curl_easy_init();
    if (!impl_->curl) throw NetworkError("The network library could not be initialised.");
}

// The body runs before impl_ releases its strings, so the authorization line is overwritten while
// its memory is still owned.
HttpSession::~HttpSession() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
    OPENSSL_cleanse(impl_->authorization.data(), impl_->authorization.size());
}

// Uses the same test as hop, so a caller can learn in advance whether a request to this address
// would carry the key.
bool HttpSession::sends_key_to(const std::string& url) const {
    return key_allowed(impl_->api_host, url);
}

HttpResponse HttpSession::Impl::hop(const HttpRequest& request, const std::string& url,
                                    const std::string& method, const std::string* json_body,
                                    std::string& redirect_url) {
    // Reset options but keep the open connection for the next request.
    curl_easy_reset(curl);
    // libcurl is given pointers to these locals. They go stale when hop returns, which is why
    // every hop begins with a reset.
    Exchange exchange;
    exchange.request = &request;
    WriteContext write_context{&exchange, curl};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which would affect the whole process when
    // requests run on worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Plain HTTP stays possible for a local test service, but key_allowed withholds the key there.
    // Other schemes, such as file, are refused.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are left to perform, which checks the target and lets the next hop decide again
    // about the key.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout_seconds);
    // A transfer fails only when it stops moving for the whole period.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // No limit is set on the whole transfer: with 60 seconds here, a two-hour upload that keeps
    // moving passes, while a minute of silence ends it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout_seconds);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tarnwick/" TARNWICK_VERSION);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate name the host; VERIFYPEER alone checks only the
    // chain of trust.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_bundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_bundle.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    if (request.on_body) {
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, DOWNLOAD_PIECE);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write_streamed);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &write_context);
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    }

    if (request.cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_transfer_progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
        // Progress calls are off by default, and without this the cancel callback would never run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    // libcurl keeps a pointer to the list rather than a copy, so this object must live until the
    // transfer has ended.
    HeaderList headers;
    auto add_header = [&headers](const std::string& header) { headers.add(header); };
    add_header("Accept: application/json");
    // Byte positions count from 0, so with 1000 bytes saved "bytes=1000-" asks for the first
    // missing byte and all after it. The server may ignore this and answer 200 with the whole
    // file, so the status matters to whoever stores the body.
    if (request.resume_from > 0 && method == "GET")
        add_header("Range: bytes=" + std::to_string(request.resume_from) + "-");
    // The key goes only to the service's own host over HTTPS.
    if (key_allowed(api_host, url)) add_header(authorization);

    // GET is tested first, so a request that a redirect turned into GET goes out without a body.
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.stream && method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, on_read);
        curl_easy_setopt(curl, CURLOPT_READDATA, &exchange);
        curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, UPLOAD_BUFFER);
        // Giving the length in advance makes libcurl send Content-Length; without it an HTTP/1.1
        // upload from a read callback would be chunked. The cast matters because the option is
        // variadic.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.stream->total_length()));
        add_header("Content-Type: " + request.stream->content_type());
    } else if (json_body) {
        // CURLOPT_POSTFIELDS implies POST; the custom method replaces just the word sent, so PUT
        // or DELETE can carry JSON too. The text is not copied and must stay unchanged until the
        // transfer ends.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json_body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body->size()));
        add_header("Content-Type: application/json");
    } else if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // An explicit empty body is needed, since a POST without fields would make libcurl fetch
        // its data from the default read callback, which is standard input.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        add_header("Content-Type:");  // no body, so no content type
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = curl_easy_perform(curl);
    // Detaches the list before the destructor frees it, so that the handle, which outlives this
    // hop, keeps no dangling pointer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // Comes before the code is examined: a callback's exception reaches libcurl only as a general
    // write, read or abort error, and the original says more.
    if (exchange.failure) std::rethrow_exception(exchange.failure);
    // An aborted read gives the same code, but that case has already been thrown above. The flag
    // is checked again so that only a real cancel is reported as one.
    if (code == CURLE_ABORTED_BY_CALLBACK && request.cancel && request.cancel->is_set())
        throw OperationCancelled();
    if (code != CURLE_OK) {
        // Said from the code, not the library's text: TLS libraries word the same failure differently.
        const TransferTrouble trouble = network_trouble(code);
        throw NetworkError(cause_sentence(trouble), trouble.transient, code);
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.response.status);
    if (exchange.response.reason.empty())
        exchange.response.reason = standard_reason(exchange.response.status);
    redirect_url.clear();
    if (is_redirect(exchange.response.status) && exchange.location_seen) {
        // libcurl resolves a relative Location against the current address. The string belongs to
        // the handle, so it is copied before the next hop resets it. With no target the 3xx reply
        // is returned as the answer.
        char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (location) redirect_url = location;
    }
    // A member is not moved implicitly on return; without std::move the body would be copied.
    return std::move(exchange.response);
}

// The request itself stays unchanged; the address, method and body of the next hop live in locals
// that a redirect may alter. Only the first address is encoded here, as later ones come from
// libcurl.
HttpResponse HttpSession::perform(const HttpRequest& request) {
    std::string url = encode_url(request.url);
    std::string method = request.method;
    const std::string* json_body = request.json_body;
    for (int redirects = 0;; ++redirects) {
        std::string redirect_url;
        HttpResponse response = impl_->hop(request, url, method, json_body, redirect_url);
        // A streamed upload cannot be sent twice, so its redirect is its answer.
        if (redirect_url.empty() || request.stream) return response;
        // Tested before the next request is sent, so a refused address is never contacted.
        if (!redirect_allowed(request.redirects, impl_->api_host, redirect_url)) {
            throw NetworkError(request.redirects == RedirectRule::ApiHostOnly
                                   ? "The reply redirected the request away from the service's secure "
                                     "address, so it was not followed."
                                   : "The reply redirected the download to an address that is not secure "
                                     "(HTTPS), so it was not followed.");
        }
        if (redirects == MAX_REDIRECTS) {
            throw NetworkError("Too many redirects (more than " + std::to_string(MAX_REDIRECTS) + ").");
        }
        // After a 303 any method becomes GET, after 301 or 302 only POST does, and the JSON body
        // is dropped with it. A POST answered by 302 continues as GET, while a PUT answered by
        // 302, or a POST answered by 307, is repeated with its body.
        if (response.status == 303 ||
            ((response.status == 301 || response.status == 302) && method == "POST")) {
            method = "GET";
            json_body = nullptr;
        }
        url = redirect_url;
    }
}

}  // namespace tarnwick
