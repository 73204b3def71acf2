// Compressed recordings decoded for auditions on Windows through Media
// Foundation's source reader, which brings the system's own decoders (MPEG
// audio, FLAC, AAC; Ogg where an extension is installed). Wine's Media
// Foundation depends on its GStreamer plug-ins, so what decodes there varies.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cmath>
#include <fstream>

#include "base/auphonic_error.h"
#include "base/wav_format.h"
#include "platform/decoded_excerpt.h"
#include "platform/windows/com_released.h"

namespace tarnwick {
namespace {

using platform::windows_impl::Released;

// Media Foundation for the length of one decoding.
struct MediaFoundation {
    bool com = false;
    bool started = false;
    MediaFoundation() {
        // A thread already set up for another threading mode makes this call fail; com then stays
        // false, so the destructor does not undo an initialisation that belongs to someone else.
        com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        started = SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE));
    }
    ~MediaFoundation() {
        if (started) MFShutdown();
        if (com) CoUninitialize();
    }
};

constexpr DWORD AUDIO = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);

// Audio subtypes are the wave format tag in the base GUID; mingw's headers
// lack these two.
constexpr GUID audio_subtype(unsigned long tag) {
    // The tag 0xF1AC, for example, becomes 0000F1AC-0000-0010-8000-00AA00389B71.
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}
constexpr GUID FLAC_AUDIO = audio_subtype(0xF1AC);
constexpr GUID OPUS_AUDIO = audio_subtype(0x704F);

bool is_compressed(const GUID& subtype) {
    return subtype == MFAudioFormat_MP3 || subtype == MFAudioFormat_MPEG || subtype == FLAC_AUDIO ||
           subtype == MFAudioFormat_AAC || subtype == MFAudioFormat_Vorbis || subtype == OPUS_AUDIO;
}

[[noreturn]] void write_failed(const std::filesystem::path& destination) {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing in place of the AuphonicError
    // below.
    std::filesystem::remove(destination, ignored);
    throw AuphonicError("The audition excerpt " + destination.filename().string() + " could not be written.");
}

[[noreturn]] void not_decodable(std::ofstream& out, const std::filesystem::path& destination) {
    // Windows does not delete a file that a stream still holds open, so the close comes first.
    out.close();
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    throw AuphonicError(NOT_PCM_WAV_MESSAGE);
}

}  // namespace

// Returns nullopt while nothing has been written and the source is not known to be one of the
// listed compressed formats; after that check every failure throws AuphonicError. The frames are
// written behind a provisional header, which is replaced once their number is known.
std::optional<ExcerptResult> decode_excerpt(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, double seconds) {
    // Declared before every Released pointer, so it is destroyed last and the interfaces are gone
    // before MFShutdown runs.
    MediaFoundation session;
    if (!session.started) return std::nullopt;
    Released<IMFSourceReader> reader;
    if (FAILED(MFCreateSourceReaderFromURL(source.c_str(), nullptr, reader.out()))) return std::nullopt;
    Released<IMFMediaType> native;
    GUID subtype{};
    if (FAILED(reader->GetNativeMediaType(AUDIO, 0, native.out())) ||
        FAILED(native->GetGUID(MF_MT_SUBTYPE, &subtype)) || !is_compressed(subtype))
        return std::nullopt;

    // 16-bit PCM at the source's own rate and channel count.
    Released<IMFMediaType> wanted;
    if (FAILED(MFCreateMediaType(wanted.out())) ||
        FAILED(wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) ||
        FAILED(wanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM)) ||
        FAILED(wanted->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) ||
        FAILED(reader->SetCurrentMediaType(AUDIO, nullptr, wanted.pointer)))
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    Released<IMFMediaType> current;
    UINT32 channels = 0, rate = 0;
    // The requested type left rate and channels open, so the values the reader settled on are read
    // back. A zero rate would later divide by zero.
    if (FAILED(reader->GetCurrentMediaType(AUDIO, current.out())) ||
        FAILED(current->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels)) ||
        FAILED(current->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate)) || channels == 0 ||
        channels > 0xFF || rate == 0)
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);
    const std::uint32_t frame_size = channels * 2;
    const auto take = static_cast<std::uint64_t>(std::floor(double(rate) * seconds));
    // Compared as doubles so that the product cannot wrap; the sizes in a WAV header have 32 bits.
    // At 44100 Hz in stereo, 176400 bytes a second, the limit is about 6.7 hours.
    if (double(take) * frame_size > double(UINT32_MAX - PCM_HEADER_SIZE))
        throw AuphonicError(NOT_PCM_WAV_MESSAGE);

    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) write_failed(destination);
    // Holds the place with a frame count of 0; the final header must have the same length, as it
    // overwrites this one.
    out << pcm_wav_header(static_cast<std::uint16_t>(channels), 2, rate, 0);
    std::uint64_t done = 0;
    bool ended = false;
    while (done < take) {
        DWORD flags = 0;
        Released<IMFSample> sample;
        if (FAILED(reader->ReadSample(AUDIO, 0, nullptr, &flags, nullptr, sample.out())))
            not_decodable(out, destination);
        if (flags & MF_SOURCE_READERF_ENDOFSTREAM) {
            ended = true;
            break;
        }
        // A successful read may bring no sample, for instance at a gap in the stream; the next
        // read goes on.
        if (!sample.pointer) continue;
        Released<IMFMediaBuffer> buffer;
        if (FAILED(sample->ConvertToContiguousBuffer(buffer.out()))) not_decodable(out, destination);
        BYTE* data = nullptr;
        DWORD length = 0;
        if (FAILED(buffer->Lock(&data, nullptr, &length))) not_decodable(out, destination);
        // Whole frames only, and no more than are still wanted: 4608 bytes of stereo are 1152
        // frames, but with 1000 left to take, 1000 frames or 4000 bytes are written.
        const std::uint64_t frames = std::min<std::uint64_t>(length / frame_size, take - done);
        const bool written = static_cast<bool>(out.write(reinterpret_cast<const char*>(data),
                                                         static_cast<std::streamsize>(frames * frame_size)));
        // Unlocked before the result is checked, because write_failed throws.
        buffer->Unlock();
        if (!written) write_failed(destination);
        done += frames;
    }
    // Also reached when the requested time is shorter than one frame, since the loop then never
    // runs.
    if (done == 0) not_decodable(out, destination);
    // The whole recording is in the excerpt when nothing follows what was taken.
    bool whole = ended;
    if (!whole) {
        DWORD flags = 0;
        Released<IMFSample> sample;
        whole = SUCCEEDED(reader->ReadSample(AUDIO, 0, nullptr, &flags, nullptr, sample.out())) &&
                (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0;
    }
    const std::string header = pcm_wav_header(static_cast<std::uint16_t>(channels), 2, rate, done);
    out.seekp(0);
    // Buffered bytes may fail only when they reach the disk, so the flush is checked here and the
    // close below.
    if (!out.write(header.data(), static_cast<std::streamsize>(header.size())) || !out.flush())
        write_failed(destination);
    out.close();
    if (!out) write_failed(destination);
    // The duration comes from the frames written, not from the time requested: 110250 frames at
    // 44100 Hz give 2.5 seconds.
    return ExcerptResult{destination, double(done) / rate, whole};
}

}  // namespace tarnwick
