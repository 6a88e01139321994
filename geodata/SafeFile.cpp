#include "SafeFile.h"

#include "qwxFileCommon.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace {

std::string NativePath(const wxString& path)
{
    const wxCharBuffer buf = path.fn_str();
    return buf.data() ? std::string(buf.data()) : std::string();
}

// ---- Reading through a stdio stream of our own ----

// The stop of the innermost ReadStopScope of this thread.
thread_local std::stop_token readStop;

struct DataCookie {
    std::stop_token stop;   // the read stop of the opening thread
    int fd = -1;
    off_t sizeAtOpen = 0;
    off_t at = 0;           // the descriptor's position
    wxString path;
    bool cutReported = false;
};

ssize_t CookieRead(void* cookie, char* buffer, size_t size)
{
    auto* c = static_cast<DataCookie*>(cookie);
    if (c->stop.stop_requested()) {
        errno = ECANCELED;
        return -1;
    }
    // Bytes added after opening are not read: a file that another program
    // keeps writing would otherwise be read without end.
    if (c->at >= c->sizeAtOpen)
        return 0;
    size = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(std::min<size_t>(size, SSIZE_MAX)),
                                               c->sizeAtOpen - c->at));
    for (;;) {
        const ssize_t n = read(c->fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 && size > 0) {
            // The end came before the size the file had at opening: another
            // program cut it, and what was read is not the whole file.
            if (!c->cutReported)
                wxLogError("Error - File was cut short while it was read:\n%s", c->path);
            c->cutReported = true;
            errno = EIO;
            return -1;
        }
        if (n > 0)
            c->at += n;
        return n;
    }
}

int CookieSeek(void* cookie, off64_t* offset, int whence)
{
    auto* c = static_cast<DataCookie*>(cookie);
    const off_t at = lseek(c->fd, static_cast<off_t>(*offset), whence);
    if (at < 0)
        return -1;
    c->at = at;
    *offset = at;
    return 0;
}

int CookieClose(void* cookie)
{
    auto* c = static_cast<DataCookie*>(cookie);
    const int rc = close(c->fd);
    delete c;
    return rc;
}

// A file stream whose read errors are read errors: the toolkit's own stream
// takes a failed read for a short one and logs a message without a name.
class DataFileInputStream : public wxFFileInputStream {
public:
    DataFileInputStream(FILE* file, bool* failed) : wxFFileInputStream(file), failed(failed) {}

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        FILE* fp = m_file ? m_file->fp() : nullptr;
        if (!fp) {
            m_lasterror = wxSTREAM_READ_ERROR;
            return 0;
        }
        const size_t got = std::fread(buffer, 1, size, fp);
        if (got < size) {
            if (std::ferror(fp)) {
                m_lasterror = wxSTREAM_READ_ERROR;
                if (failed)
                    *failed = true;
            } else if (std::feof(fp)) {
                m_lasterror = wxSTREAM_EOF;
            }
        }
        return got;
    }

private:
    bool* failed;
};

} // namespace

ReadStopScope::ReadStopScope(std::stop_token stop) : previous(std::exchange(readStop, std::move(stop))) {}

ReadStopScope::~ReadStopScope() { readStop = std::move(previous); }

FilePtr OpenDataFile(const wxString& path, bool quiet)
{
    const std::string native = NativePath(path);
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = native.empty() ? -1 : open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        if (!quiet)
            OpenFailedMessage(path);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        wxLogError("Error - Not a regular file:\n%s", path);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    auto* cookie = new DataCookie;
    cookie->stop = readStop;
    cookie->fd = fd;
    cookie->sizeAtOpen = st.st_size;
    cookie->path = path;
    cookie_io_functions_t io = {};
    io.read = CookieRead;
    io.seek = CookieSeek;
    io.close = CookieClose;
    FILE* file = fopencookie(cookie, "rb", io);
    if (!file) {
        close(fd);
        delete cookie;
        if (!quiet)
            OpenFailedMessage(path);
        return nullptr;
    }
    return FilePtr(file);
}

std::unique_ptr<wxFFileInputStream> OpenDataStream(const wxString& path, bool* readFailed, bool quiet)
{
    FilePtr file = OpenDataFile(path, quiet);
    if (!file)
        return nullptr;
    return std::make_unique<DataFileInputStream>(file.release(), readFailed);
}
