// The throw-away HTTPS server of the online tests (https_server.py) on
// 127.0.0.1 with a self-signed certificate made for the run.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace testserver {

inline std::string MakeTempDir()
{
    char tmpl[] = "/tmp/pbf-online-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

inline bool MakeCertificate(const std::string& dir, const std::string& name)
{
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                      " -addext subjectAltName=IP:127.0.0.1 -keyout '" + dir + "/" + name +
                      ".key' -out '" + dir + "/" + name + ".pem' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// One running server. Its certificate is dir + "/server.pem".
struct Server {
    std::string dir;
    FILE* pipe = nullptr;
    int port = 0;
    int pid = 0;

    // Makes the folder and certificate and starts the script (with the
    // optional picture it serves for the key IMAGEKEY). Empty on success,
    // else what failed.
    std::string Start(const std::string& script, const std::string& image = "")
    {
        dir = MakeTempDir();
        if (dir.empty()) return "no temporary folder";
        if (!MakeCertificate(dir, "server")) return "openssl failed";
        std::string cmd = "python3 '" + script + "' '" + dir + "/server.pem' '" + dir + "/server.key'";
        if (!image.empty()) cmd += " '" + image + "'";
        pipe = popen(cmd.c_str(), "r");
        if (!pipe) return "python3 did not start";
        char line[64] = {};
        if (!fgets(line, sizeof line, pipe)) return "test server did not start";
        if (sscanf(line, "%d %d", &port, &pid) != 2) return "test server said: " + std::string(line);
        return "";
    }

    void Stop()
    {
        if (pid > 0) kill(pid, SIGTERM);
        if (pipe) pclose(pipe);
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
        pipe = nullptr;
        pid = 0;
        dir.clear();
    }
};

}  // namespace testserver
