// What a save may replace: nothing, or a regular file, links followed.
#include "SaveTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using savetarget::Kind;

TEST(SaveTarget, OnlyNothingOrARegularFileMayBeReplaced)
{
    char tmpl[] = "/tmp/savetargetXXXXXX";
    // mkdtemp fills in the X's of tmpl in place, so the array must be writable and dir may be read
    // from it only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    if (FILE* f = std::fopen((dir / "file").c_str(), "w")) std::fclose(f);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A relative target resolves from the link's own folder, so "file" means dir/file whatever the
    // working directory is.
    fs::create_symlink("file", dir / "to-file");
    fs::create_symlink("fifo", dir / "to-fifo");
    fs::create_symlink("to-fifo", dir / "to-to-fifo");
    fs::create_symlink("/dev/null", dir / "to-null");
    fs::create_symlink("absent", dir / "dangling");
    // A link to itself never resolves, so it must come out as Unknown and be refused, while
    // "dangling" has merely a missing target and counts as nothing there.
    fs::create_symlink("loop", dir / "loop");

    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"absent", Kind::Missing},     {"dangling", Kind::Missing}, {"file", Kind::Regular},
        {"to-file", Kind::Regular},    {"folder", Kind::Folder},    {"fifo", Kind::Special},
        {"to-fifo", Kind::Special},    {"to-to-fifo", Kind::Special}, {"to-null", Kind::Special},
        {"loop", Kind::Unknown},       {"file/below", Kind::Unknown},  // a file is no folder
    };
    for (const auto& c : cases) {
        struct stat st {};
        const Kind kind = savetarget::Classify((dir / c.name).c_str(), &st);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(savetarget::MayReplace(kind), c.kind == Kind::Missing || c.kind == Kind::Regular) << c.name;
        // The stat result must describe the link's target: for "to-file", the mode of the link
        // itself would fail S_ISREG.
        if (kind == Kind::Regular) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        }
        if (kind == Kind::Special) {
            EXPECT_FALSE(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) << c.name;
        }
    }
    // remove_all deletes links without following them, so /dev/null is not touched.
    fs::remove_all(dir);
}
