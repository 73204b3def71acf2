// The artwork check through the Windows Imaging Component, whose PNG and JPEG
// decoders every Windows has (the program's wxWidgets is built without
// libpng and libjpeg).

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <wincodec.h>

#include <vector>

#include "platform/image_check.h"
#include "platform/windows/com_released.h"

namespace tarnwick::platform {
namespace {

using windows_impl::Released;

constexpr UINT STRIP_ROWS = 256;

}  // namespace

bool image_decodes(const std::filesystem::path& path, ImageKind kind) noexcept {
    // COM is normally up on the GUI thread already; this only makes sure.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool decoded = false;
    {
        Released<IWICImagingFactory> factory;
        Released<IWICBitmapDecoder> decoder;
        Released<IWICBitmapFrameDecode> frame;
        Released<IWICFormatConverter> converter;
        GUID format{};
        UINT width = 0, height = 0;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()))) &&
            SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnDemand, decoder.out())) &&
            SUCCEEDED(decoder->GetContainerFormat(&format)) &&
            format == (kind == ImageKind::png ? GUID_ContainerFormatPng : GUID_ContainerFormatJpeg) &&
            SUCCEEDED(decoder->GetFrame(0, frame.out())) && SUCCEEDED(frame->GetSize(&width, &height)) &&
            width > 0 && height > 0 && SUCCEEDED(factory->CreateFormatConverter(converter.out())) &&
            SUCCEEDED(converter->Initialize(frame.pointer, GUID_WICPixelFormat32bppBGRA,
                                            WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom))) {
            // Every row is decoded, in strips, so a truncated file is caught.
            const UINT stride = width * 4;
            std::vector<BYTE> strip(static_cast<size_t>(stride) * STRIP_ROWS);
            decoded = true;
            for (UINT row = 0; row < height && decoded; row += STRIP_ROWS) {
                const UINT rows = height - row < STRIP_ROWS ? height - row : STRIP_ROWS;
                const WICRect rect{0, static_cast<INT>(row), static_cast<INT>(width), static_cast<INT>(rows)};
                decoded = SUCCEEDED(converter->CopyPixels(&rect, stride, stride * rows, strip.data()));
            }
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return decoded;
}

}  // namespace tarnwick::platform
