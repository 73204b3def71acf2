// The artwork check through wxWidgets' own PNG and JPEG handlers.

#include <wx/image.h>
#include <wx/log.h>

#include "platform/image_check.h"

namespace tarnwick::platform {

bool image_decodes(const std::filesystem::path& path, ImageKind kind) noexcept {
    try {
        // The toolkit starts with no handlers.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
        wxLogNull quiet;
        wxImage image;
        return image.LoadFile(wxString::FromUTF8(path.string()),
                              kind == ImageKind::png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG) &&
               image.IsOk();
    } catch (...) {
        return false;
    }
}

}  // namespace tarnwick::platform
