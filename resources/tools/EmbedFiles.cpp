// Build tool: writes a C++ source holding files as byte arrays and a table
// of them by name.
//   pbf_embed_files OUT.cpp NAME FILE [NAME FILE ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: %s OUT.cpp NAME FILE [NAME FILE ...]\n", argv[0]);
        return 2;
    }
    std::string out = "// Generated at build time from the files in resources/. Do not edit.\n"
                      "#include \"BuiltinResources.h\"\n\nnamespace {\n";
    std::string table;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i + 1]);
            return 1;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string var = "res" + std::to_string(i / 2);
        out += "const unsigned char " + var + "[] = {";
        char buf[8];
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (k % 20 == 0) out += "\n";
            std::snprintf(buf, sizeof buf, "%u,", bytes[k]);
            out += buf;
        }
        if (bytes.empty()) out += "0";
        out += "\n};\n";
        table += "    {\"" + name + "\", " + var + ", " + std::to_string(bytes.size()) + "},\n";
    }
    out += "}  // namespace\n\nnamespace res {\nconst Entry kEntries[] = {\n" + table +
           "};\nconst size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];\n}  // namespace res\n";
    std::ofstream o(argv[1], std::ios::binary | std::ios::trunc);
    o << out;
    return o ? 0 : 1;
}
