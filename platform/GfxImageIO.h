// Image files for the graphics layer, through wxImage (which needs no
// display): textures from PNG, JPEG, BMP (also 8-bit palettised) and TGA
// files or buffers, the stored size of an image, and saving a frame as PNG,
// JPEG, BMP or TGA. Library gfx_image; the drawing core (gfx) has no wx.
#pragma once

#include "GfxDevice.h"
#include "GfxTexture.h"
#include "GfxTypes.h"

#include <wx/image.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>

namespace gfx {

// The format named by a file extension, without the dot, compared without
// regard to case: "png", "jpg", "bmp", "tga". Anything else (also "jpeg")
// gives ImageFileFormat::Unknown.
ImageFileFormat ImageFormatFromExtension(const wxString& ext);

// The format of image data from its first bytes (PNG, JPEG and BMP have
// signatures; TGA has none and is reported only when `tgaFallback` is set).
ImageFileFormat DetectImageFormat(const void* data, size_t size, bool tgaFallback = false);

// True when JPEG data runs from its start marker through its end marker:
// every marker segment is complete and the entropy-coded data after each
// scan header is followed by another marker. The image decoder accepts data
// cut short (it fills the missing part with grey), so callers that must not
// take a damaged file check this first.
bool JpegComplete(const void* data, size_t size);
// The width and height (pixels) that a JPEG's frame header declares, read
// without decoding, so that an image too large to decode can be refused
// first. False when no frame header comes before the image data.
bool JpegFrameSize(const void* data, size_t size, int* width, int* height);

// The most pixels an image read here may have: the decoder holds them as
// one block of 3 bytes each, at most INT_MAX bytes, and refuses a larger
// image. Such an image is refused from its header, before any decoding.
constexpr long long kMaxImagePixels = 2147483647LL / 3;

// The width and height that an image's header declares (PNG, JPEG, BMP;
// TGA when nothing else matches), read without decoding; false when none
// is found.
bool ImageHeaderSize(const void* data, size_t size, int* width, int* height);

// Makes a texture from an image file. *out is set only on success; *info
// (when given) receives the stored size and format, also when the image
// has more than kMaxImagePixels. Results: Ok; FileNotFound (no such
// readable file); InvalidData (not a decodable PNG/JPEG/BMP/TGA image);
// OutOfMemory (no memory, or more than kMaxImagePixels, refused from the
// header). Nothing is logged through wxLog.
// The texture's name is the file's name without its folder.
Result LoadTextureFromFile(const wxString& path, const TextureOptions& options, std::shared_ptr<Texture>* out,
                           ImageInfo* info = nullptr);
// The same from file data in memory; `name` labels the texture.
Result LoadTextureFromMemory(const void* data, size_t size, const TextureOptions& options, const wxString& name,
                             std::shared_ptr<Texture>* out, ImageInfo* info = nullptr);
// Only the stored size and format; FileNotFound, InvalidData or (more than
// kMaxImagePixels, *info set) OutOfMemory on failure.
Result ReadImageInfoFromFile(const wxString& path, ImageInfo* info);
Result ReadImageInfoFromMemory(const void* data, size_t size, ImageInfo* info);

// A texture from a wxImage (its alpha channel, or its mask colour, gives
// transparency).
Result TextureFromWxImage(const wxImage& image, const TextureOptions& options, const wxString& name,
                          std::shared_ptr<Texture>* out);

// Saves a frame (e.g. Device::presentedFrame()) as an image file in
// `format` (JPEG at quality 90; TGA uncompressed 24-bit). The image is
// encoded whole in memory, written to a new temporary file beside the
// target with every write checked, synced to disk and renamed over the
// target: a symbolic link stays a link to the new image, and a file
// replaced keeps its permissions. InvalidCall for an empty frame or Unknown
// format; WriteFailed when the file cannot be written (no such folder, a
// full disk, a file-size limit, no memory) or the target, links followed,
// is not a regular file (a folder, FIFO, device or socket, which are never
// replaced and never written to), in which case an existing file
// of that name is left byte for byte as it was and no temporary file
// remains. Logs nothing.
Result SaveFrame(const FrameView& frame, const wxString& path, ImageFileFormat format);

// A copy of a frame as a wxImage (RGB, no alpha), e.g. to show it in a
// window.
wxImage FrameToWxImage(const FrameView& frame);

}  // namespace gfx
