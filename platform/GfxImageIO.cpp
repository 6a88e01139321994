#include "GfxImageIO.h"

#include "SaveTarget.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gfx {

namespace {

void EnsureHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_TGA)) wxImage::AddHandler(new wxTGAHandler);
}

wxBitmapType WxType(ImageFileFormat f)
{
    switch (f) {
    case ImageFileFormat::Png: return wxBITMAP_TYPE_PNG;
    case ImageFileFormat::Jpeg: return wxBITMAP_TYPE_JPEG;
    case ImageFileFormat::Bmp: return wxBITMAP_TYPE_BMP;
    case ImageFileFormat::Tga: return wxBITMAP_TYPE_TGA;
    default: return wxBITMAP_TYPE_INVALID;
    }
}

bool ReadWholeFile(const wxString& path, std::vector<unsigned char>& bytes)
{
    if (!wxFileName::FileExists(path)) return false;
    wxLogNull quiet;
    wxFile f;
    if (!f.Open(path, wxFile::read)) return false;
    const wxFileOffset len = f.Length();
    if (len < 0) return false;
    bytes.resize(static_cast<size_t>(len));
    if (len > 0 && f.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
    return true;
}

// Decodes into a wxImage; the format is taken from the signature, else TGA.
Result Decode(const void* data, size_t size, wxImage& image, ImageFileFormat& format)
{
    EnsureHandlers();
    format = DetectImageFormat(data, size, true);
    if (format == ImageFileFormat::Unknown) return Result::InvalidData;
    wxLogNull quiet;
    wxMemoryInputStream in(data, size);
    if (!image.LoadFile(in, WxType(format)) || !image.IsOk()) return Result::InvalidData;
    return Result::Ok;
}

// The frame as an uncompressed 24-bit TGA file.
void EncodeTga(const FrameView& frame, std::vector<unsigned char>& out)
{
    unsigned char header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<unsigned char>(frame.width & 0xFF);
    header[13] = static_cast<unsigned char>(frame.width >> 8);
    header[14] = static_cast<unsigned char>(frame.height & 0xFF);
    header[15] = static_cast<unsigned char>(frame.height >> 8);
    header[16] = 24;
    header[17] = 0x20;  // top-left origin
    out.assign(header, header + sizeof header);
    out.reserve(out.size() + static_cast<size_t>(frame.width) * frame.height * 3);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = frame.pixel(x, y);
            out.push_back(p & 0xFF);
            out.push_back((p >> 8) & 0xFF);
            out.push_back((p >> 16) & 0xFF);
        }
    }
}

// An output stream into a vector, which grows by doubling. The toolkit's
// memory stream grows by exactly each write (a row at a time), so where
// realloc cannot grow in place every row copied all that came before it.
// Seekable within what was written, as the memory stream is.
class VectorOutputStream : public wxOutputStream {
public:
    explicit VectorOutputStream(std::vector<unsigned char>& out) : out_(out) { out_.clear(); }
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(out_.size()); }
    bool IsSeekable() const override { return true; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
        try {
            const size_t over = std::min(size, out_.size() - pos_);
            std::copy(bytes, bytes + over, out_.begin() + static_cast<std::ptrdiff_t>(pos_));
            out_.insert(out_.end(), bytes + over, bytes + size);
        } catch (const std::bad_alloc&) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        pos_ += size;
        return size;
    }
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        const wxFileOffset base = mode == wxFromCurrent ? static_cast<wxFileOffset>(pos_)
                                  : mode == wxFromEnd   ? static_cast<wxFileOffset>(out_.size())
                                                        : 0;
        const wxFileOffset to = base + offset;
        if (to < 0 || to > static_cast<wxFileOffset>(out_.size())) return wxInvalidOffset;
        pos_ = static_cast<size_t>(to);
        return to;
    }
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(pos_); }

private:
    std::vector<unsigned char>& out_;
    size_t pos_ = 0;
};

// The frame encoded as a whole file in memory. The toolkit's encoders do
// not report write errors of the stream they write to, so they only ever
// write to memory here; the file is written by WriteReplacing, which checks
// every write.
bool EncodeFrame(const FrameView& frame, ImageFileFormat format, std::vector<unsigned char>& out)
{
    if (format == ImageFileFormat::Tga) {
        EncodeTga(frame, out);
        return true;
    }
    wxImage image = FrameToWxImage(frame);
    if (format == ImageFileFormat::Jpeg) image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    if (format == ImageFileFormat::Bmp) image.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_24BPP);
    VectorOutputStream stream(out);
    return image.SaveFile(stream, WxType(format)) && stream.IsOk() && !out.empty();
}

// Every byte to fd, or false (a short write on a full disk or past a
// file-size limit included).
bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file a path names once symbolic links are followed (as far as they
// go; a link to a missing file gives that file's path).
wxString LinkTarget(const wxString& path)
{
    wxString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(current.fn_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buf[PATH_MAX];
        const ssize_t n = readlink(current.fn_str(), buf, sizeof buf - 1);
        if (n <= 0) return current;
        const wxString next(buf, wxConvFile, static_cast<size_t>(n));
        current = next.StartsWith("/") ? next : wxFileName(current).GetPath() + "/" + next;
    }
    return current;
}

// Writes bytes to a new file beside target, created exclusively with the
// mode a new file gets (0666 less the umask), or the earlier file's
// permissions when one is replaced; synced to disk, then renamed over
// target and the folder synced. On any failure the temporary file is
// removed and target is left as it was.
bool WriteReplacing(const wxString& target, const std::vector<unsigned char>& bytes)
{
    static std::atomic<unsigned> counter{0};
    const wxFileName name(target);
    const wxString folder = name.GetPath().empty() ? wxString(".") : name.GetPath();
    wxString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = wxString::Format("%s/.%s.%ld-%u.part", folder, name.GetFullName(), static_cast<long>(getpid()),
                                counter++);
        fd = open(temp.fn_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // A file replaced keeps its permissions.
    struct stat st;
    if (ok && stat(target.fn_str(), &st) == 0 && S_ISREG(st.st_mode)) ok = fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && fsync(fd) == 0;
    // Data may only fail to reach the disk when the file is closed.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.fn_str(), target.fn_str()) == 0;
    if (!ok) {
        unlink(temp.fn_str());
        return false;
    }
    const int dir = open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

ImageFileFormat ImageFormatFromExtension(const wxString& ext)
{
    const wxString e = ext.Lower();
    if (e == "png") return ImageFileFormat::Png;
    if (e == "jpg") return ImageFileFormat::Jpeg;
    if (e == "bmp") return ImageFileFormat::Bmp;
    if (e == "tga") return ImageFileFormat::Tga;
    return ImageFileFormat::Unknown;
}

ImageFileFormat DetectImageFormat(const void* data, size_t size, bool tgaFallback)
{
    const unsigned char* b = static_cast<const unsigned char*>(data);
    if (!b || size < 4) return ImageFileFormat::Unknown;
    if (size >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ImageFileFormat::Png;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFileFormat::Jpeg;
    if (b[0] == 'B' && b[1] == 'M') return ImageFileFormat::Bmp;
    if (tgaFallback && size >= 18) {
        // Colour-map type 0 or 1 and a known image type.
        const unsigned t = b[2];
        if (b[1] <= 1 && (t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11))
            return ImageFileFormat::Tga;
    }
    return ImageFileFormat::Unknown;
}

bool JpegComplete(const void* data, size_t n)
{
    const unsigned char* d = static_cast<const unsigned char*>(data);
    if (!d) return false;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 1 < n) {
        if (d[i] != 0xFF) return false;
        unsigned char m = d[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (m == 0xD9) return true;                        // end of image
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (i + 1 >= n) return false;
        const size_t len = (static_cast<size_t>(d[i]) << 8) | d[i + 1];
        if (len < 2 || i + len > n) return false;
        i += len;
        if (m == 0xDA) {
            // Entropy-coded data: runs to the next marker other than a
            // stuffed zero or a restart marker.
            while (true) {
                if (i + 1 >= n) return false;
                if (d[i] == 0xFF && d[i + 1] != 0x00 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7)) break;
                ++i;
            }
        }
    }
    return false;
}

bool JpegFrameSize(const void* data, size_t n, int* width, int* height)
{
    const unsigned char* d = static_cast<const unsigned char*>(data);
    if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 1 < n) {
        if (d[i] != 0xFF) return false;
        const unsigned char m = d[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (m == 0xD9 || m == 0xDA) return false;              // no frame before the image data
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (i + 1 >= n) return false;
        const size_t len = (static_cast<size_t>(d[i]) << 8) | d[i + 1];
        if (len < 2 || i + len > n) return false;
        // Start of frame: every 0xC0..0xCF but DHT (C4), JPG (C8) and DAC (CC).
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            if (len < 7) return false;
            if (height) *height = (d[i + 3] << 8) | d[i + 4];
            if (width) *width = (d[i + 5] << 8) | d[i + 6];
            return true;
        }
        i += len;
    }
    return false;
}

bool ImageHeaderSize(const void* data, size_t n, int* width, int* height)
{
    const unsigned char* d = static_cast<const unsigned char*>(data);
    auto be32 = [d](size_t i) {
        return (uint32_t{d[i]} << 24) | (uint32_t{d[i + 1]} << 16) | (uint32_t{d[i + 2]} << 8) | d[i + 3];
    };
    auto le32 = [d](size_t i) {
        return uint32_t{d[i]} | (uint32_t{d[i + 1]} << 8) | (uint32_t{d[i + 2]} << 16) | (uint32_t{d[i + 3]} << 24);
    };
    auto le16 = [d](size_t i) { return static_cast<uint32_t>(d[i] | (d[i + 1] << 8)); };
    auto set = [&](uint32_t w, uint32_t h) {
        const uint32_t top = 0x7FFFFFFF;
        if (width) *width = static_cast<int>(std::min(w, top));
        if (height) *height = static_cast<int>(std::min(h, top));
        return true;
    };
    switch (DetectImageFormat(data, n, true)) {
    case ImageFileFormat::Png:
        // The first chunk, IHDR: width and height after its length and type.
        if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
        return set(be32(16), be32(20));
    case ImageFileFormat::Jpeg: return JpegFrameSize(data, n, width, height);
    case ImageFileFormat::Bmp: {
        if (n < 26) return false;
        // The old 12-byte header has 16-bit sides; the others signed 32-bit
        // ones, a negative height for rows stored top-down.
        if (le32(14) == 12) return set(le16(18), le16(20));
        const int32_t h = static_cast<int32_t>(le32(22));
        return set(le32(18), h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h));
    }
    case ImageFileFormat::Tga: return set(le16(12), le16(14));
    default: return false;
    }
}

namespace {
// An image of more than kMaxImagePixels: OutOfMemory, with its size and
// format in *info; else Ok, the decoder to say more.
Result CheckHeaderSize(const void* data, size_t size, ImageInfo* info)
{
    int w = 0, h = 0;
    if (!ImageHeaderSize(data, size, &w, &h) || static_cast<long long>(w) * h <= kMaxImagePixels) return Result::Ok;
    if (info) *info = ImageInfo{w, h, DetectImageFormat(data, size, true)};
    return Result::OutOfMemory;
}
}  // namespace

Result TextureFromWxImage(const wxImage& image, const TextureOptions& options, const wxString& name,
                          std::shared_ptr<Texture>* out)
{
    if (!image.IsOk()) return Result::InvalidData;
    const int w = image.GetWidth(), h = image.GetHeight();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    std::vector<unsigned char> maskAlpha;
    if (!alpha && image.HasMask()) {
        const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(), mb = image.GetMaskBlue();
        maskAlpha.resize(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < maskAlpha.size(); ++i)
            maskAlpha[i] = (rgb[3 * i] == mr && rgb[3 * i + 1] == mg && rgb[3 * i + 2] == mb) ? 0 : 255;
        alpha = maskAlpha.data();
    }
    Result r = Result::Ok;
    auto t = Texture::fromRgb(rgb, alpha, w, h, options, std::string(name.utf8_str()), &r);
    if (!t) return Failed(r) ? r : Result::OutOfMemory;
    if (out) *out = std::move(t);
    return Result::Ok;
}

Result LoadTextureFromMemory(const void* data, size_t size, const TextureOptions& options, const wxString& name,
                             std::shared_ptr<Texture>* out, ImageInfo* info)
{
    Result r = CheckHeaderSize(data, size, info);
    if (Failed(r)) return r;
    wxImage image;
    ImageFileFormat format;
    r = Decode(data, size, image, format);
    if (Failed(r)) return r;
    r = TextureFromWxImage(image, options, name, out);
    if (Succeeded(r) && info) *info = ImageInfo{image.GetWidth(), image.GetHeight(), format};
    return r;
}

Result LoadTextureFromFile(const wxString& path, const TextureOptions& options, std::shared_ptr<Texture>* out,
                           ImageInfo* info)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return Result::FileNotFound;
    return LoadTextureFromMemory(bytes.data(), bytes.size(), options, wxFileName(path).GetFullName(), out, info);
}

Result ReadImageInfoFromMemory(const void* data, size_t size, ImageInfo* info)
{
    Result r = CheckHeaderSize(data, size, info);
    if (Failed(r)) return r;
    wxImage image;
    ImageFileFormat format;
    r = Decode(data, size, image, format);
    if (Failed(r)) return r;
    if (info) *info = ImageInfo{image.GetWidth(), image.GetHeight(), format};
    return Result::Ok;
}

Result ReadImageInfoFromFile(const wxString& path, ImageInfo* info)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return Result::FileNotFound;
    return ReadImageInfoFromMemory(bytes.data(), bytes.size(), info);
}

wxImage FrameToWxImage(const FrameView& frame)
{
    if (frame.empty()) return wxImage();
    wxImage image(frame.width, frame.height, false);
    unsigned char* d = image.GetData();
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(frame.data + static_cast<size_t>(y) * frame.stride);
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = row[x];
            *d++ = (p >> 16) & 0xFF;
            *d++ = (p >> 8) & 0xFF;
            *d++ = p & 0xFF;
        }
    }
    return image;
}

Result SaveFrame(const FrameView& frame, const wxString& path, ImageFileFormat format)
{
    if (frame.empty() || format == ImageFileFormat::Unknown) return Result::InvalidCall;
    EnsureHandlers();
    // A link stays a link: the file it points to is the one replaced. Only
    // a regular file is replaced: a FIFO, device or socket would otherwise
    // become a plain file.
    const wxString target = LinkTarget(path);
    const wxCharBuffer native = target.fn_str();
    if (!native.data() || !savetarget::MayReplace(savetarget::Classify(native.data()))) return Result::WriteFailed;
    bool ok;
    {
        wxLogNull quiet;
        std::vector<unsigned char> bytes;
        // Encoded whole first, then written beside the target and renamed
        // over it, so that a failed save leaves any existing file as it was.
        try {
            ok = EncodeFrame(frame, format, bytes) && WriteReplacing(target, bytes);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    return ok ? Result::Ok : Result::WriteFailed;
}

}  // namespace gfx
