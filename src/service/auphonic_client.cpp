/*
 * Talks to the Auphonic web service: it lists, creates, starts, stops and deletes productions and
 * presets, uploads recordings and downloads results. Plain calls go through request, which sends
 * JSON and lets read_reply either return the reply's "data" or throw. Uploads and downloads call
 * the HTTP session themselves, because they repeat an attempt after a transient failure. A new
 * production is created first, which yields the uuid that the upload and the start then need.
 * Failures are sorted by exception type: ServiceUnavailable for trouble that may pass, KeyRefused
 * for status 401 or 403, AuphonicError for other refusals.
 */
#include "service/auphonic_client.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/text_trim.h"
#include "base/utf8_path.h"
#include "platform/file_open.h"
#include "service/api_key_text.h"
#include "service/http_session.h"
#include "service/json_limits.h"
#include "service/multipart_body.h"
#include "service/request_purpose.h"
#include "service/upload_progress.h"

namespace tarnwick {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Decides whether a JSON value counts as present: null, false, 0, "", [] and {} do not, while the
// text "0" does. It is a template because replies are parsed as ordered_json and records are plain
// json.
template <typename Json>
bool truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.template get<bool>();
    if (value.is_number()) return value.template get<double>() != 0.0;
    if (value.is_string()) return !value.template get<std::string>().empty();
    return !value.empty();
}

// Text comes back without quotes and other values as their JSON form, so the number 320 and the
// text "320" compare equal. Null becomes the word "null", which callers have to rule out
// themselves.
template <typename Json>
std::string as_text(const Json& value) {
    return value.is_string() ? value.template get<std::string>() : value.dump();
}

std::string trimmed_lower(std::string_view status) {
    std::string text = trimmed(status);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A path segment made from text the service gave us (a uuid), escaped so that
// it can never change which path is requested.
std::string segment(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Unreserved characters pass through and other bytes become a percent sign with two hex
        // digits: '/' is 0x2F, so "a/b" becomes "a%2Fb". Bytes are read as unsigned, which keeps
        // the shifts and the table index within 0 to 15.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    // The loop leaves dots alone, so a text of just one or two dots would still read as a path
    // step; these two cases are spelled out by hand.
    if (out == "." || out == "..") out = out == "." ? "%2E" : "%2E%2E";
    return out;
}

// With the default ending, the uuid "abc" gives "production/abc.json"; other endings, such as
// "/start.json", address an action on the same production.
std::string production_path(const std::string& uuid, const std::string& rest = ".json") {
    return "production/" + segment(uuid) + rest;
}

// Returns a copy, and null both for an absent name and for an `object` that is no object. Callers
// can therefore look into any reply without checking its shape first.
json member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? json(nullptr) : *it;
}

// The ending is compared in lower case, so "Cover.JPG" passes, but the file's content is not
// examined. With the error code overload, a path that cannot be read gives false instead of an
// exception.
bool is_cover_image(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::error_code error;
    return (extension == ".jpg" || extension == ".jpeg" || extension == ".png") &&
           std::filesystem::is_regular_file(path, error);
}

// Compares the output the service lists with the one asked for and throws on the first difference.
// Exactly one listed file is accepted. Bitrate and ending are compared only if the request named
// them.
void confirm_output(const ProductionRecord& record, const json& requested) {
    const json files = member(record, "output_files");
    const std::string format = as_text(member(requested, "format"));
    // The separate null test is needed because as_text turns a missing format into "null" on both
    // sides, and the two would then match.
    if (!files.is_array() || files.size() != 1 || !files[0].is_object() ||
        as_text(member(files[0], "format")) != format || member(files[0], "format").is_null()) {
        throw AuphonicError(
            "Auphonic did not confirm the selected output format. Processing has not started.");
    }
    const json& listed = files[0];
    if (const json bitrate = member(requested, "bitrate"); !bitrate.is_null()) {
        const json listed_bitrate = member(listed, "bitrate");
        if (listed_bitrate.is_null() || as_text(listed_bitrate) != as_text(bitrate)) {
            throw AuphonicError("Auphonic did not confirm the selected bitrate. Processing has not started.");
        }
    }
    if (const json ending = member(requested, "ending"); !ending.is_null()) {
        std::string listed_ending = truthy(member(listed, "ending")) ? as_text(member(listed, "ending")) : "";
        // When no ending is listed, it is taken from the listed file name: "talk.mp3" has the
        // extension ".mp3", and substr(1) leaves "mp3". The empty case is kept apart because
        // substr(1) on an empty string throws.
        if (listed_ending.empty()) {
            const json filename = member(listed, "filename");
            const std::string extension =
                filename.is_string() ? path_from_utf8(filename.get<std::string>()).extension().string() : "";
            listed_ending = extension.empty() ? "" : extension.substr(1);
        }
        if (listed_ending != as_text(ending)) {
            throw AuphonicError(
                "Auphonic did not confirm the selected output file type. Processing has not started.");
        }
    }
}

}  // namespace

AuphonicClient::AuphonicClient(std::string api_key, int timeout, ServiceEndpoint endpoint)
    : api_base_(std::move(endpoint.api_base)),
      timeout_(timeout),
      upload_period_(std::chrono::seconds(UPLOAD_UPDATE_SECONDS)),
      retry_waits_(default_retry_waits()) {
    // The key is tested before a session exists, so a key with a line break never gets as far as a
    // header. The local copy is wiped before the exception leaves.
    if (!is_valid_api_key(api_key)) {
        OPENSSL_cleanse(api_key.data(), api_key.size());
        throw AuphonicError(INVALID_SAVED_API_KEY_MESSAGE);
    }
    session_ =
        std::make_unique<HttpSession>(api_base_, std::move(endpoint.ca_bundle), std::move(api_key), timeout);
    // A short key moves by copying its bytes, which stay behind.
    OPENSSL_cleanse(api_key.data(), api_key.capacity());
    while (!api_base_.empty() && api_base_.back() == '/') api_base_.pop_back();
}

// Defined here, where HttpSession is a complete type; deleting one through a unique_ptr needs
// that.
AuphonicClient::~AuphonicClient() = default;

// Performs one request without repeating it and turns transport failures into messages for the
// user. HTTP error statuses are not failures here: they come back in the response for finish to
// judge.
HttpResponse AuphonicClient::send(const std::string& path, const HttpRequest& request) {
    try {
        return session_->perform(request);
    } catch (const ReplyTooLarge& error) {
        throw AuphonicError("Auphonic returned an unreadable response at " + path + ": " + error.what());
    } catch (const NetworkError& error) {
        // Said in words: an address with its query string means nothing read aloud.
        const std::string what = "Could not " + request_purpose(request.method, path) + ": ";
        if (error.transient()) throw ServiceUnavailable(what + "Auphonic could not be reached.");
        throw AuphonicError(what + error.what());
    }
}

// Every reply to a request sent through send ends here, and so does the last reply of an upload.
json AuphonicClient::finish(const std::string& path, const HttpResponse& response) {
    return read_reply(path, response.status, response.reason, response.body);
}

// Judges a reply in a fixed order: redirects, then bodies that are no JSON object, then errors the
// service reports, and only then the data. A status of 200 is not enough for success, since a
// filled error_message or form_errors also makes the call fail.
json AuphonicClient::read_reply(const std::string& path, long status, const std::string& reason,
                                const std::string& body) {
    // A redirect that was not followed (the answer to a streamed upload, or
    // one without a target) is not an answer to the request.
    if (status >= 300 && status < 400) {
        throw AuphonicError("Auphonic did not accept the request at " + path + ": it answered " +
                            std::to_string(status) + " " + reason + ".");
    }
    // Ordered, so that form errors are reported in the service's order. Deep
    // nesting is refused before parsing: every later copy would recurse.
    ordered_json reply = json_nesting_within(body) ? ordered_json::parse(body, nullptr, false)
                                                   : ordered_json(ordered_json::value_t::discarded);
    // A server error (often an HTML page from a gateway) may pass by itself.
    const bool server_error = status >= 500;
    // A gateway's HTML page with status 502 ends here as ServiceUnavailable, while the same page
    // with status 200 is an AuphonicError.
    if (reply.is_discarded() || !reply.is_object()) {
        const std::string message = "Auphonic returned an unreadable response at " + path + ".";
        if (server_error) throw ServiceUnavailable(message);
        throw AuphonicError(message);
    }
    const auto error_message = reply.find("error_message");
    const auto form_errors = reply.find("form_errors");
    if (status >= 400 || (error_message != reply.end() && truthy(*error_message)) ||
        (form_errors != reply.end() && truthy(*form_errors))) {
        const std::string message =
            "Auphonic rejected the request at " + path + ": " + error_text(reply, reason);
        // Tested before the key statuses and the general case, so that a caller can tell trouble
        // that may pass from a refusal.
        if (server_error) throw ServiceUnavailable(message);
        if (status == 401 || status == 403) throw KeyRefused(message);
        throw AuphonicError(message);
    }
    const auto data = reply.find("data");
    // A reply without "data" gives null, which is no error; productions and user replace it with
    // an empty value of the type their callers expect.
    return data == reply.end() ? json(nullptr) : json(*data);
}

// Form errors come first because they name the fields at fault. For example, {"title":
// ["Required", "Too long"], "preset": "Unknown"} becomes "title: Required, Too long; preset:
// Unknown". Form errors that are not an object are passed over in favour of error_message, and
// `fallback` is used when neither gives a text.
std::string AuphonicClient::error_text(const ordered_json& reply, const std::string& fallback) {
    const auto form_errors = reply.find("form_errors");
    if (form_errors != reply.end() && form_errors->is_object() && !form_errors->empty()) {
        std::string text;
        for (const auto& [field, value] : form_errors->items()) {
            std::string messages;
            if (value.is_array()) {
                for (const auto& message : value) {
                    if (!messages.empty()) messages += ", ";
                    messages += as_text(message);
                }
            } else {
                messages = as_text(value);
            }
            if (!text.empty()) text += "; ";
            text += field + ": " + messages;
        }
        return text;
    }
    const auto error_message = reply.find("error_message");
    if (error_message != reply.end() && truthy(*error_message)) return as_text(*error_message);
    return fallback;
}

json AuphonicClient::request(const std::string& method, const std::string& path,
                             const std::optional<json>& body) {
    // The request keeps only a pointer to this string, so it must live until send has returned.
    // Without a body the pointer stays null, which differs from sending an empty text.
    const std::string text = body ? body->dump() : std::string();
    HttpRequest request;
    request.method = method;
    request.url = api_base_ + "/" + path;
    request.json_body = body ? &text : nullptr;
    return finish(path, send(path, request));
}

// Asks for at most 100 presets in one request. Elements that normalize_preset gives no record for
// are left out, and data that is not a list yields an empty result.
std::vector<PresetRecord> AuphonicClient::all_presets() {
    const json data = request("GET", "presets.json?limit=100&preset_type=all_presets");
    std::vector<PresetRecord> presets;
    if (data.is_array()) {
        for (const auto& element : data) {
            if (auto record = normalize_preset(element)) presets.push_back(std::move(*record));
        }
    }
    sort_presets(presets);
    return presets;
}

// `limit` and `offset` select one page of the history. Only null is replaced, by an empty list;
// other data is returned as it came.
json AuphonicClient::productions(int limit, int offset) {
    json data = request("GET", "productions.json?limit=" + std::to_string(limit) +
                                   "&offset=" + std::to_string(offset) + "&minimal_data=1");
    return data.is_null() ? json::array() : data;
}

json AuphonicClient::user() {
    json data = request("GET", "user.json");
    return data.is_null() ? json::object() : data;
}

// Returns null when the reply holds no data; the code here reads records through member, which
// copes with that.
ProductionRecord AuphonicClient::production(const std::string& uuid) {
    return request("GET", production_path(uuid));
}

void AuphonicClient::delete_production(const std::string& uuid) {
    // The returned data is not needed, but a refusal still throws from within request.
    request("DELETE", production_path(uuid));
}

// Optional parts are left out of the body instead of being sent empty: without a preset there is
// no "preset" key at all. With only a title the body is {"metadata": {"title": ...}}.
ProductionRecord AuphonicClient::create_single(const std::string& title, const std::string& preset_uuid,
                                               const AlgorithmSettings& algorithms, const OutputSpec& output,
                                               const std::optional<ProgrammeDetails>& details) {
    json body = {{"metadata", {{"title", title}}}};
    if (!preset_uuid.empty()) body["preset"] = preset_uuid;
    if (algorithms.is_object() && !algorithms.empty()) body["algorithms"] = algorithms;
    if (output) body["output_files"] = json::array({*output});
    return create_with_details(std::move(body), output, details);
}

// Differs from create_single by the is_multitrack mark and the list of tracks, which describes the
// inputs only; the audio itself follows through upload_multi.
ProductionRecord AuphonicClient::create_multi(const std::string& title, const std::string& preset_uuid,
                                              const std::vector<Track>& tracks,
                                              const AlgorithmSettings& algorithms, const OutputSpec& output,
                                              const std::optional<ProgrammeDetails>& details) {
    json body = {{"metadata", {{"title", title}}}, {"is_multitrack", true}};
    json inputs = json::array();
    for (const Track& track : tracks) inputs.push_back(track.to_json());
    body["multi_input_files"] = std::move(inputs);
    if (!preset_uuid.empty()) body["preset"] = preset_uuid;
    if (algorithms.is_object() && !algorithms.empty()) body["algorithms"] = algorithms;
    if (output) body["output_files"] = json::array({*output});
    return create_with_details(std::move(body), output, details);
}

// Adds the programme details to the body, creates the production and then sends the cover image.
// `body` must already hold its "metadata" object with the title, which the names copied below
// never touch.
ProductionRecord AuphonicClient::create_with_details(json body, const OutputSpec& output,
                                                     const std::optional<ProgrammeDetails>& details) {
    std::filesystem::path image;
    if (details) {
        const json image_value = member(*details, "image");
        if (image_value.is_string()) image = path_from_utf8(image_value.get<std::string>());
        // Tested before anything is sent, so a wrong cover choice leaves no half-made production
        // on the service.
        if (!image.empty() && !is_cover_image(image)) {
            throw AuphonicError("Choose an existing JPEG or PNG cover image before processing.");
        }
        const json metadata = member(*details, "metadata");
        if (metadata.is_object()) {
            for (const char* name : {"url", "album", "track", "artist", "summary", "subtitle"}) {
                auto it = metadata.find(name);
                // Empty texts are skipped, so a field left blank is not sent as a blank value.
                if (it != metadata.end() && !(it->is_string() && it->get<std::string>().empty())) {
                    body["metadata"][name] = *it;
                }
            }
        }
    }
    ProductionRecord record = create_production(body, output);
    // The image can only follow now, because its address contains the uuid of the new production.
    // Unlike the recordings, it is sent once, without the retry loop in upload.
    if (!image.empty()) {
        const std::string path = production_path(as_text(member(record, "uuid")), "/upload.json");
        MultipartBody form({FormField{"image", image.filename().string(), image}});
        HttpRequest request;
        request.method = "POST";
        request.url = api_base_ + "/" + path;
        // The request points at the form and does not own it, so the form has to outlive the send
        // call below.
        request.stream = &form;
        request.cancel = cancel_;
        finish(path, send(path, request));
    }
    return record;
}

// Creates the production and, if an output was chosen, makes sure the service really holds that
// output before the caller uploads or starts anything.
ProductionRecord AuphonicClient::create_production(const json& body, const OutputSpec& output) {
    ProductionRecord record = request("POST", "productions.json", body);
    // Every later step addresses the production by this identifier.
    const json uuid_value = member(record, "uuid");
    if (!uuid_value.is_string() || uuid_value.get<std::string>().empty()) {
        throw AuphonicError("Auphonic did not return an identifier for the new production.");
    }
    // Without a chosen output there is nothing to confirm, and the reply to the creation is the
    // result.
    if (!output) return record;
    const std::string uuid = uuid_value.get<std::string>();
    // The outputs are replaced by the single chosen one and the production is read again, so
    // confirm_output judges what the service has stored and not merely what it was sent.
    replace_output_files("production", uuid, *output);
    record = production(uuid);
    confirm_output(record, *output);
    return record;
}

// `resource` is "production" or "preset". The delete has to come first: the new entry is posted to
// the same list, and older ones would otherwise stay beside it. If the post then fails, the list
// stays empty.
void AuphonicClient::replace_output_files(const std::string& resource, const std::string& uuid,
                                          const json& output) {
    const std::string path = resource + "/" + segment(uuid) + "/output_files.json";
    request("DELETE", path);
    request("POST", path, json::array({output}));
}

// Sends all files as one form and repeats the whole form after transient trouble, until it is
// accepted or `retry` gives up. `description` is what the progress says, such as "Uploading
// talk.wav", and `what` is the bare name used in failure messages.
void AuphonicClient::upload(const std::string& uuid, const std::vector<FormField>& fields,
                            const std::string& description, const std::string& what,
                            const ProgressCallback& progress) {
    const std::string path = production_path(uuid, "/upload.json");
    UploadProgress upload(fields, description, progress, upload_period_);
    // Created outside the loop, so that it counts failures across attempts and its waits follow
    // one schedule.
    TransferRetry retry(retry_waits_, wait_cancel(), progress, "uploading " + what);
    for (int attempt = 1;; ++attempt) {
        HttpResponse response;
        // Stays empty if the attempt got an answer that repeating would not change, be it success
        // or refusal.
        std::optional<TransferTrouble> trouble;
        {
            UploadScope scope(upload, attempt == 1);  // the announcer stops before any failure goes on
            // The same body again, from its first byte, to the same production.
            if (attempt > 1) scope.body().rewind();
            HttpRequest request;
            request.method = "POST";
            request.url = api_base_ + "/" + path;
            request.stream = &scope.body();
            request.cancel = cancel_;
            try {
                response = session_->perform(request);
            } catch (const ReplyTooLarge& error) {
                throw AuphonicError("Auphonic returned an unreadable response at " + path + ": " +
                                    error.what());
            } catch (const NetworkError& error) {
                const TransferTrouble cause = network_trouble(error.curl_code());
                // Failures that are not transient, and those without a curl code, end the upload
                // at once; the others are noted and dealt with after the scope has closed.
                if (!error.transient() || error.curl_code() == 0)
                    throw AuphonicError("Could not upload " + what + ": " + cause_sentence(cause));
                trouble = cause;
            }
            if (!trouble) {
                const TransferTrouble refusal = status_trouble(response.status, response.reason);
                // A transient refusal is noted for another attempt. A lasting one leaves `trouble`
                // empty, so finish reads the reply below and throws with the service's own
                // explanation.
                if (response.status >= 300 && refusal.transient) trouble = refusal;
            }
            // A file changed after its last byte was read is caught only here,
            // and is never sent again.
            scope.body().check_unchanged();
        }
        if (!trouble) {
            finish(path, response);
            return;
        }
        // Returns false once no further attempt is due. The wait happens out here, after the
        // scope's end, so no upload progress is announced meanwhile.
        if (!retry.failed(*trouble)) {
            throw ServiceUnavailable("Could not upload " + what + ": " + retry.gave_up_cause() +
                                     ". The production stays in the history; start it again later.");
        }
    }
}

// One file in the form field "input_file"; its name without the folders serves both as the name
// sent and in messages.
void AuphonicClient::upload_single(const std::string& uuid, const std::filesystem::path& file,
                                   const ProgressCallback& progress) {
    const std::string name = file.filename().string();
    upload(uuid, {FormField{"input_file", name, file}}, "Uploading " + name, name, progress);
}

// Each track is sent in a field named after its identifier, all in a single request. Messages
// count the tracks instead of naming them: three of them give "Uploading 3 tracks".
void AuphonicClient::upload_multi(const std::string& uuid, const std::vector<Track>& tracks,
                                  const ProgressCallback& progress) {
    std::vector<FormField> fields;
    for (const Track& track : tracks)
        fields.push_back({track.identifier, track.path.filename().string(), track.path});
    const std::string what = std::to_string(tracks.size()) + " tracks";
    upload(uuid, fields, "Uploading " + what, what, progress);
}

void AuphonicClient::start(const std::string& uuid) {
    request("POST", production_path(uuid, "/start.json"));
}

// Returns nothing when the start was accepted. After an error it reads the production, since the
// start may have taken effect even though its reply was lost or refused; if so, that record is
// returned and the error is dropped. If this reading fails too, its own exception goes to the
// caller.
std::optional<ProductionRecord> AuphonicClient::start_or_confirm(const std::string& uuid) {
    std::string start_error;
    try {
        start(uuid);
        return std::nullopt;
    } catch (const AuphonicError& error) {
        start_error = error.what();
    }
    ProductionRecord record = production(uuid);
    const json status = member(record, "status");
    const json status_string = member(record, "status_string");
    // Trimmed and in lower case, so " Queued " matches "queued" in the list below. A status_string
    // that is no text counts as empty.
    const std::string state =
        status_string.is_string() ? trimmed_lower(status_string.get<std::string>()) : "";
    const bool numeric = status.is_number_integer() || status.is_number_unsigned();
    const long long code = numeric ? status.get<long long>() : -1;
    static const std::vector<std::string> STARTED = {"done",    "queued",   "started",
                                                     "waiting", "encoding", "processing"};
    // Either sign is enough: a code from 1 to 3 or a listed word. A record with code 0 and the
    // word "queued" therefore counts as started, because this test comes before the one for
    // incomplete productions.
    if ((numeric && code >= 1 && code <= 3) ||
        std::find(STARTED.begin(), STARTED.end(), state) != STARTED.end()) {
        return record;
    }
    // Code 0, no status word or the word "incomplete" lead to a message that names what is
    // missing. With neither input nor outputs it reads "an uploaded input file and an output
    // format"; with both present it falls back to "required production data". Any other state,
    // such as code 9 with the word "error", passes on the first error unchanged.
    if ((numeric && code == 0) || state.empty() || state == "incomplete") {
        std::vector<std::string> missing;
        if (!truthy(member(record, "input_file")) && !truthy(member(record, "multi_input_files"))) {
            missing.push_back("an uploaded input file");
        }
        if (!truthy(member(record, "output_files"))) missing.push_back("an output format");
        std::string what = missing.empty() ? "required production data" : missing[0];
        if (missing.size() == 2) what += " and " + missing[1];
        throw AuphonicError(
            "Auphonic created the production but still reports it as incomplete. It is missing " + what +
            ". Review the selected file and Output settings, then retry. "
            "Auphonic's start response was: " +
            start_error);
    }
    throw AuphonicError(start_error);
}

// Gives a production without outputs an MP3 output at bitrate 320 and returns true; returns false,
// changing nothing, if it already has one. A given record saves a request, but only if it contains
// "output_files"; an empty list there is believed and not looked up again.
bool AuphonicClient::ensure_output_file(const std::string& uuid,
                                        const std::optional<ProductionRecord>& record) {
    const ProductionRecord current =
        record && record->is_object() && record->contains("output_files") ? *record : production(uuid);
    if (truthy(member(current, "output_files"))) return false;
    request("POST", production_path(uuid),
            json{{"output_files", json::array({{{"format", "mp3"}, {"bitrate", 320}}})}});
    return true;
}

void AuphonicClient::stop(const std::string& uuid) {
    request("POST", production_path(uuid, "/stop.json"));
}

// Builds the same optional parts as the productions do. The presence of `tracks` alone makes it a
// multitrack preset, even if the list is empty.
json AuphonicClient::create_preset(const std::string& preset_name, const AlgorithmSettings& algorithms,
                                   const OutputSpec& output,
                                   const std::optional<std::vector<Track>>& tracks) {
    json body = {{"preset_name", preset_name}};
    if (algorithms.is_object() && !algorithms.empty()) body["algorithms"] = algorithms;
    if (output) body["output_files"] = json::array({*output});
    if (tracks) {
        body["is_multitrack"] = true;
        json inputs = json::array();
        for (const Track& track : *tracks) inputs.push_back(track.to_json());
        body["multi_input_files"] = std::move(inputs);
    }
    return request("POST", "presets.json", body);
}

// Sends the name, the algorithms and the output as separate requests, so a failure in a later one
// leaves the earlier changes in place. Empty algorithms or no output leave those parts of the
// preset as they are.
json AuphonicClient::update_preset(const std::string& uuid, const std::string& preset_name,
                                   const AlgorithmSettings& algorithms, const OutputSpec& output) {
    const std::string path = "preset/" + segment(uuid);
    // This is the value returned, so it shows the preset as answered before the algorithms and
    // output were sent.
    json result = request("POST", path + ".json", json{{"preset_name", preset_name}});
    if (algorithms.is_object() && !algorithms.empty()) request("POST", path + "/algorithms.json", algorithms);
    if (output) replace_output_files("preset", uuid, *output);
    return result;
}

void AuphonicClient::delete_preset(const std::string& uuid) {
    request("DELETE", "preset/" + segment(uuid) + ".json");
}

namespace {

// The file a download is written to until it is whole: beside the
// destination, under a name no other file has.
class PartFile {
public:
    explicit PartFile(const std::filesystem::path& destination) {
        // For "talk.mp3" the names tried are "talk.mp3.part", "talk.mp3.2.part" and so on up to
        // "talk.mp3.100.part". The 'x' in the mode makes opening fail if the file exists, so a
        // part file of another download is never taken over. Any error other than EEXIST ends the
        // search, as another name would not help.
        for (int n = 1; n <= 100; ++n) {
            path_ = destination;
            path_ += n == 1 ? ".part" : "." + std::to_string(n) + ".part";
            file_ = platform::open_file(path_, "wbx");
            if (file_ || errno != EEXIST) break;
        }
        // When a constructor throws, the destructor does not run, so a file that belongs to
        // someone else is not removed here.
        if (!file_)
            throw std::system_error(errno, std::generic_category(), "Could not create " + path_.string());
    }
    ~PartFile() { discard(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    std::uint64_t size() const { return size_; }

    void write(const char* data, std::size_t size) {
        // A short write, on a full disk for example, ends the download. size_ grows only after a
        // complete write, since download uses it as the place to resume from.
        if (std::fwrite(data, 1, size, file_) != size) {
            throw std::system_error(errno, std::generic_category(), "Could not write " + path_.string());
        }
        size_ += size;
    }

    // Drops what was written, for a download that starts again.
    void empty() {
        if (size_ == 0) return;
        // Closing and opening again with "wb" cuts the file to nothing. The 'x' is left out this
        // time, because the file is already there and belongs to this object.
        std::fclose(file_);
        file_ = platform::open_file(path_, "wb");
        if (!file_)
            throw std::system_error(errno, std::generic_category(), "Could not write " + path_.string());
        size_ = 0;
    }

    // Closes it and gives it the destination's name, never replacing a file.
    void keep_as(const std::filesystem::path& destination) {
        // Closing writes out what is still buffered, so a full disk may show up only now, before
        // the file gets its final name. file_ is cleared at once to keep discard from closing it a
        // second time.
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0)
            throw std::system_error(errno, std::generic_category(), "Could not write " + path_.string());
        // If the move fails, kept_ stays false and the destructor removes the part file.
        if (!platform::move_without_replacing(path_, destination)) {
            if (errno == EEXIST)
                throw AuphonicError("The destination already exists. Choose a different file name.");
            throw std::system_error(errno, std::generic_category(),
                                    "Could not create " + destination.string());
        }
        kept_ = true;
    }

    // Runs from the destructor, so a failed removal is ignored instead of thrown. Setting kept_
    // makes a second call do nothing.
    void discard() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (!kept_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            kept_ = true;
        }
    }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    bool kept_ = false;
};

// A 206 that does not continue where the part file ends.
struct MisplacedRange {};

}  // namespace

// Writes to a part file beside `destination` and renames it when whole, so an unfinished file
// never carries the final name. After transient trouble it continues where the part file ends if
// the server accepts ranges, and starts from the beginning otherwise. However it ends, the part
// file is either renamed or removed by its destructor.
void AuphonicClient::download(const std::string& url, const std::filesystem::path& destination,
                              const ProgressCallback& notices) {
    std::error_code missing;
    // An early answer that saves a pointless transfer; what actually protects an existing file is
    // the move in keep_as.
    if (std::filesystem::exists(destination, missing))
        throw AuphonicError("The destination already exists. Choose a different file name.");
    const std::string name = destination.filename().string();
    PartFile part(destination);
    TransferRetry retry(retry_waits_, wait_cancel(), notices, "downloading " + name);
    bool ranges = false;
    for (;;) {
        HttpResponse head;
        HttpRequest request;
        request.url = url;
        request.cancel = cancel_;
        request.redirects = RedirectRule::HttpsOnly;
        // Kept outside the response, so that status and range details are still known when perform
        // ends with an exception.
        request.head = &head;
        // Without ranges, or with nothing saved yet, the whole file comes again.
        if (!ranges) part.empty();
        request.resume_from = part.size();
        bool first_piece = true;
        request.on_body = [&](long status, const char* data, std::size_t size) {
            if (status >= 300) return;  // an error page is not the file
            if (first_piece) {
                first_piece = false;
                // Suppose 1000 bytes are saved and resume_from is 1000. A 206 that starts at 1000
                // is appended, and one that starts elsewhere is thrown out, since its bytes would
                // land in the wrong place. A 200 brings the file from its start, so the 1000 bytes
                // are dropped first. Only the first piece needs this test.
                if (status == 206 && head.range_start != part.size()) throw MisplacedRange{};
                if (status != 206) part.empty();  // the range was not honoured: the whole file follows
            }
            part.write(data, size);
        };
        std::optional<TransferTrouble> trouble;
        HttpResponse response;
        try {
            response = session_->perform(request);
        } catch (const MisplacedRange&) {
            // Treated like a broken connection, but with ranges marked as unusable, so the next
            // attempt asks for the whole file.
            trouble = connection_lost();
            head.accepts_ranges = false;
        } catch (const NetworkError& error) {
            if (!error.transient() || error.curl_code() == 0)
                throw AuphonicError(std::string("Download failed: ") + error.what());
            trouble = network_trouble(error.curl_code());
        }
        if (!trouble && response.status >= 300) {
            const TransferTrouble refusal = status_trouble(response.status, response.reason);
            if (!refusal.transient) throw AuphonicError("Download failed: " + refusal.cause + ".");
            trouble = refusal;
        }
        // A body that ended short of the announced length is cut off too.
        if (!trouble && head.length && part.size() != *head.length) trouble = connection_lost();
        if (!trouble) {
            part.keep_as(destination);
            return;
        }
        // What the last answer said about ranges holds until another answer comes.
        if (head.status != 0) ranges = head.accepts_ranges && head.status >= 200 && head.status < 300;
        if (!retry.failed(*trouble))
            throw ServiceUnavailable("Download failed: " + retry.gave_up_cause() + ".");
    }
}

}  // namespace tarnwick
