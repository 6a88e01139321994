// TLE file reader and writer: layouts, encodings, line ends, resynchronising
// after stray lines, damaged files and round trips.
#include "Norad.h"
#include "NoradTestUtil.h"
#include "TLEList.h"
#include "common/LogCapture.h"
#include "geodata/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using testfiles::TempDir;

namespace {

// Both element lines of each satellite are 69 columns long. ElementLineLengths cuts them to 68 and
// extends them to 70, so a replacement pair must keep that length.
const std::string ISS1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string ISS2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// A second satellite whose catalogue number, launch year and element lines all differ from the
// first, so a test can tell which set was kept and in which order.
const std::string CB1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
const std::string CB2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";

// Gives the names in list order, so comparing with a literal vector checks the order as well as
// the content. They are returned as UTF-8 to match the literals in this file.
std::vector<std::string> Names(const TLEList& list)
{
    std::vector<std::string> out;
    for (const TLEData& set : list)
        out.push_back(set.name.utf8_string());
    return out;
}

// Without ok, a failed load shows only in the content of the returned list, so tests about the
// result itself pass a flag.
TLEList Load(const std::string& path, bool* ok = nullptr)
{
    TLEList list;
    const bool result = list.LoadFile(wxString::FromUTF8(path));
    if (ok)
        *ok = result;
    return list;
}

// The text in UTF-16 little-endian with its byte-order mark (ASCII only).
std::string Utf16LE(const std::string& ascii)
{
    // The mark is written byte by byte, FF before FE, which means little-endian. Each ASCII
    // character then becomes its own byte followed by a zero byte: "S" gives 53 00. The
    // std::string carries its length, so the zero bytes do not end it.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace

TEST(TLEListRead, StrayLinesBlankLinesAndIndentsFallBackIntoStep)
{
    bool ok = false;
    const TLEList list = Load(TleDataPath("stray-lines-between-sets.tle"), &ok);
    EXPECT_TRUE(ok);
    // This has to be an ASSERT, because the lines below dereference the second element.
    ASSERT_EQ(Names(list), (std::vector<std::string>{"CBERS 2", "ISS (ZARYA)", "VANGUARD 1"}));
    const TLEData& iss = *std::next(list.begin());
    EXPECT_EQ(iss.line1, ISS1) << "outer blanks and tabs are removed";
    EXPECT_EQ(iss.line2, ISS2);
    EXPECT_EQ(list.fileName, wxString::FromUTF8(TleDataPath("stray-lines-between-sets.tle")));
    // Recognising a set is not enough: the lines must come out trimmed so that the parser accepts
    // them as they stand.
    for (const TLEData& set : list) {
        Norad norad;
        EXPECT_TRUE(norad.SetTLE(set)) << set.name;
    }
}

TEST(TLEListRead, BareTwoLineSetsAreNamedAfterTheirCatalogueNumber)
{
    bool ok = false;
    const TLEList list = Load(TleDataPath("bare-two-line-sets.tle"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"25544", "28057"}));
    EXPECT_EQ(list.front().line1, ISS1);
    // One without a catalogue number has no name to be listed by.
    const TLEList nameless = Load(TleDataPath("bare-set-without-catalogue-number-had-no-name.tle"), &ok);
    EXPECT_TRUE(ok);
    // The set without a number is left out without failing the load, and the sets around it are
    // still read.
    EXPECT_EQ(Names(nameless), (std::vector<std::string>{"25544", "28057"}));
}

TEST(TLEListRead, LastSetWithoutLineBreakIsKept)
{
    const TLEList list = Load(TleDataPath("last-set-without-line-break.tle"));
    ASSERT_EQ(Names(list), (std::vector<std::string>{"CBERS 2", "ISS (ZARYA)"}));
    EXPECT_EQ(list.front().line2, CB2);
}

TEST(TLEListRead, CommentLinesAreNoNames)
{
    const TLEList list = Load(TleDataPath("comment-lines-became-names.tle"));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"ISS (ZARYA)"}));
}

// One content in every encoding and line-end convention the reader takes.
TEST(TLEListRead, EncodingsAndLineEnds)
{
    TempDir dir;
    const std::string name = "ÄQUATOR-SAT";
    // An empty expectedName marks the Latin-1 row, which is checked by length only. In
    // "\xC4QUATOR" the hex escape ends at Q, since Q is no hex digit; a name going on with a
    // letter from A to F would have to be split into two literals.
    struct Variant { const char* what; std::string bytes; std::string expectedName; } variants[] = {
        {"LF", name + "\n" + ISS1 + "\n" + ISS2 + "\n", name},
        {"CR LF", name + "\r\n" + ISS1 + "\r\n" + ISS2 + "\r\n", name},
        {"CR", name + "\r" + ISS1 + "\r" + ISS2 + "\r", name},
        {"UTF-8 mark, CR LF, no final line end", "\xEF\xBB\xBF" + name + "\r\n" + ISS1 + "\r\n" + ISS2, name},
        {"UTF-16 LE mark", Utf16LE("SAT-16\r\n" + ISS1 + "\r\n" + ISS2 + "\r\n"), "SAT-16"},
        {"Latin-1 name", "\xC4QUATOR-SAT\n" + ISS1 + "\n" + ISS2 + "\n", ""},
        {"numbered three-line layout", "0 " + name + "\n" + ISS1 + "\n" + ISS2 + "\n", name},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        bool ok = false;
        const TLEList list = Load(dir.Write("set.tle", v.bytes), &ok);
        EXPECT_TRUE(ok);
        // front() on an empty list is undefined, so the count is settled first.
        ASSERT_EQ(list.size(), 1u);
        // The Latin-1 name is the byte C4 plus the ten characters of "QUATOR-SAT", hence 11
        // characters. Dropping the undecodable byte or the whole name would change that length.
        if (!v.expectedName.empty())
            EXPECT_EQ(list.front().name.utf8_string(), v.expectedName);
        else
            EXPECT_EQ(list.front().name.length(), 11u) << "one character per Latin-1 byte";
        EXPECT_EQ(list.front().line1, ISS1);
        EXPECT_EQ(list.front().line2, ISS2);
    }
}

// Line length decides what is an element line: 68 columns are too short, 70
// are read (and refused later by the parser, which names the fault).
TEST(TLEListRead, ElementLineLengths)
{
    TempDir dir;
    // sets is the number of sets the reader keeps, and parses is the answer of Norad::SetTLE for a
    // kept set. At 70 columns the two part: one set is read, yet it does not parse.
    struct Case { const char* what; std::string l1, l2; size_t sets; bool parses; } cases[] = {
        {"69 columns", ISS1, ISS2, 1, true},
        {"line 1 of 68 columns", ISS1.substr(0, 68), ISS2, 0, false},
        {"line 2 of 68 columns", ISS1, ISS2.substr(0, 68), 0, false},
        {"line 1 of 70 columns", ISS1 + "9", ISS2, 1, false},
        {"line 2 of 70 columns", ISS1, ISS2 + "9", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name line is the same in each case, so only the length of the element lines can
        // change the outcome.
        const TLEList list = Load(dir.Write("len.tle", "SAT\n" + c.l1 + "\n" + c.l2 + "\n"));
        ASSERT_EQ(list.size(), c.sets);
        // A case without sets has nothing to parse, and front() must not be called on the empty
        // list.
        if (c.sets) {
            Norad norad;
            EXPECT_EQ(norad.SetTLE(list.front()), c.parses);
        }
    }
}

TEST(TLEListRead, NamesSortWithoutRegardToCaseStably)
{
    TempDir dir;
    // The file order is beta, ALPHA, Beta, 1KUNS-PF, émeraude, Zulu. "beta" comes before "Beta"
    // here, and since the two are equal once case is folded, a stable sort must leave them that
    // way round.
    const std::string text = "beta\n" + ISS1 + "\n" + ISS2 + "\n" + "ALPHA\n" + ISS1 + "\n" + ISS2 + "\n" +
                             "Beta\n" + CB1 + "\n" + CB2 + "\n" + "1KUNS-PF\n" + ISS1 + "\n" + ISS2 + "\n" +
                             "émeraude\n" + ISS1 + "\n" + ISS2 + "\n" + "Zulu\n" + ISS1 + "\n" + ISS2 + "\n";
    const TLEList list = Load(dir.Write("sort.tle", text));
    // Case is folded but accents are not: é lies above the ASCII letters in Unicode, so "émeraude"
    // follows "Zulu".
    EXPECT_EQ(Names(list), (std::vector<std::string>{"1KUNS-PF", "ALPHA", "beta", "Beta", "Zulu", "émeraude"}))
        << "a name beginning with '1' is a name; equal names keep file order";
    const TLEData eclair{wxString::FromUTF8("ÉCLAIR"), "", ""}, elan{wxString::FromUTF8("élan"), "", ""};
    EXPECT_TRUE(TLEList::NameLess(eclair, elan)) << "É folds to é whatever the locale";
    // The comparison has to be a strict order for sorting, so swapping the arguments of a true
    // result must give false.
    EXPECT_FALSE(TLEList::NameLess(elan, eclair));
    // By raw character codes "ab" would come after "ABC", since 'a' is greater than 'A'. Folded,
    // it is a prefix of the other name and therefore less.
    EXPECT_TRUE(TLEList::NameLess({"ab", "", ""}, {"ABC", "", ""}));
}

TEST(TLEListRead, DesignationFromLine1)
{
    EXPECT_EQ(TLEList::GetDesignation({"", wxString(ISS1), ""}), "1998-067A");
    EXPECT_EQ(TLEList::GetDesignation({"", wxString(CB1), ""}), "2003-049A");
    // Year 58 belongs to the 1900s while 03 above belongs to the 2000s. The line is also much
    // shorter than 69 columns, so no full element line is needed.
    EXPECT_EQ(TLEList::GetDesignation({"", "1 00005U 58002B   00179", ""}), "1958-002B");
    // Nothing stands at the columns of the year, the launch number or the piece, so only the
    // century and the dash remain.
    EXPECT_EQ(TLEList::GetDesignation({"", "1 2", ""}), "20-") << "short lines give what they hold";
    Norad norad;
    ASSERT_TRUE(norad.SetTLE({"ISS", wxString(ISS1), wxString(ISS2)}));
    EXPECT_EQ(norad.designator, TLEList::GetDesignation({"", wxString(ISS1), ""}));
}

TEST(TLEListRead, MissingFileAndFolderAreReported)
{
    TempDir dir;
    // One path names a file that does not exist, the other the temporary folder itself.
    for (const wxString& path : {dir.Str("none.tle"), dir.Str()}) {
        TLEList list;
        // The list and its file name are filled beforehand to show that a failed load clears both,
        // leaving no old sets behind.
        list.push_back({"OLD", "x", "y"});
        list.fileName = "old.tle";
        LogCapture log;
        EXPECT_FALSE(list.LoadFile(path));
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(list.fileName.empty());
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + path)) << log.Dump();
    }
}

// Damaged files never crash the reader and never give sets that were not in
// the file; a good set before the damage is kept.
TEST(TLEListRead, DamagedFiles)
{
    TempDir dir;
    const std::string good = "ISS (ZARYA)\n" + ISS1 + "\n" + ISS2 + "\nCBERS 2\n" + CB1 + "\n" + CB2 + "\n";
    // With a fixed seed std::mt19937 gives the same sequence on every platform, so the binary case
    // is repeatable.
    std::mt19937 rng(29);
    std::string binary(5000, '\0');
    for (char& c : binary)
        c = static_cast<char>(rng() & 0xFF);
    // The last element line with its line end takes 70 bytes, so cutting 30 leaves 40 columns: too
    // short, and the second set is dropped while the first stays. Only the empty file counts as a
    // failed load; binary data and a single huge line load successfully with no sets. The NUL case
    // passes the length 5, because a plain literal would end at the NUL.
    struct Damage { const char* what; std::string bytes; bool ok; size_t sets; } damages[] = {
        {"truncated in line 2 of the second set", good.substr(0, good.size() - 30), true, 1},
        {"binary", binary, true, 0},
        {"empty", "", false, 0},
        {"one huge line", std::string(4 << 20, '1'), true, 0},
        {"huge line between sets", "ISS (ZARYA)\n" + ISS1 + "\n" + ISS2 + "\n" + std::string(3 << 20, '2') +
                                       "\nCBERS 2\n" + CB1 + "\n" + CB2 + "\n", true, 2},
        {"NUL bytes in a name", std::string("IS\0S\n", 5) + ISS1 + "\n" + ISS2 + "\n", true, 1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        bool ok = false;
        LogCapture log;
        const TLEList list = Load(dir.Write("damaged.tle", d.bytes), &ok);
        EXPECT_EQ(ok, d.ok);
        EXPECT_EQ(list.size(), d.sets);
        // Whatever is returned must consist of lines that were written intact. A set pieced
        // together from damaged bytes would fail here even if the count were right.
        for (const TLEData& set : list) {
            EXPECT_TRUE(set.line1 == ISS1 || set.line1 == CB1);
            EXPECT_TRUE(set.line2 == ISS2 || set.line2 == CB2);
        }
    }
}

TEST(TLEListWrite, RoundTripWithFilterAndMark)
{
    TempDir dir;
    TLEList list = Load(TleDataPath("stray-lines-between-sets.tle"));
    ASSERT_EQ(list.size(), 3u);
    const wxString path = dir.Str("out.tle");
    // An empty filter writes every set.
    ASSERT_TRUE(list.SaveFile(path, wxString()));
    EXPECT_EQ(list.fileName, path);
    const std::string bytes = testfiles::ReadBytes(path);
    // substr throws when its start lies beyond the end, so at least the three bytes of the mark
    // must be there before the checks below.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // The first name follows the mark directly, and its line ends in a bare LF: seven characters
    // and the line end make eight bytes.
    EXPECT_EQ(bytes.substr(3, 8), "CBERS 2\n");
    const TLEList back = Load(path.utf8_string());
    ASSERT_EQ(back.size(), list.size());
    auto b = back.begin();
    // The two iterators advance together, which is valid only because the sizes were asserted
    // equal.
    for (auto a = list.begin(); a != list.end(); ++a, ++b) {
        EXPECT_EQ(a->name, b->name);
        EXPECT_EQ(a->line1, b->line1);
        EXPECT_EQ(a->line2, b->line2);
    }

    // The filter matches part of a name: "ZARYA" finds "ISS (ZARYA)".
    ASSERT_TRUE(list.SaveFile(path, "ZARYA"));
    EXPECT_EQ(Names(Load(path.utf8_string())), (std::vector<std::string>{"ISS (ZARYA)"}));
    // A filter that matches nothing still saves successfully and replaces the file, whereas saving
    // an empty list fails and leaves the file alone.
    ASSERT_TRUE(list.SaveFile(path, "zarya"));
    EXPECT_EQ(Load(path.utf8_string()).size(), 0u) << "the name filter is case-sensitive";
}

TEST(TLEListWrite, EmptyListAndFailedWriteKeepTheEarlierFile)
{
    TempDir dir;
    const std::string earlier = "EARLIER\n" + ISS1 + "\n" + ISS2 + "\n";
    const wxString path = wxString::FromUTF8(dir.Write("keep.tle", earlier));
    TLEList empty;
    {
        LogCapture log;
        EXPECT_FALSE(empty.SaveFile(path, wxString()));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Found no satellites to list!  "));
    }
    EXPECT_EQ(testfiles::ReadBytes(path), earlier);

    TLEList list = Load(TleDataPath("bare-two-line-sets.tle"));
    // Loading sets fileName, so a recognisable value is put in its place. A failed save must not
    // replace it.
    list.fileName = "before.tle";
    {
        // A folder where the file should be: nothing can replace it.
        const std::string folder = dir.Path("folder.tle");
        mkdir(folder.c_str(), 0700);
        LogCapture log;
        EXPECT_FALSE(list.SaveFile(wxString::FromUTF8(folder), wxString()));
        // Either message will do, because the failure may come up when opening or when replacing
        // the target.
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + wxString::FromUTF8(folder)) ||
                    log.Has(wxLOG_Error, "Error Writing to File:\n" + wxString::FromUTF8(folder)))
            << log.Dump();
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(list.fileName, "before.tle");
    }
    // A folder that cannot be written: the temporary file cannot be made.
    const std::string locked = dir.Path("locked");
    mkdir(locked.c_str(), 0700);
    const std::string lockedFile = locked + "/keep.tle";
    // The file has to be made before the folder is locked; afterwards nothing new can be created
    // in it.
    testfiles::WriteBytes(lockedFile, earlier);
    // Mode 0500 allows listing and entering the folder but not creating or renaming entries. It
    // does not stop writing into a file that already exists, so the refusal expected below depends
    // on the save making a new file beside the target.
    chmod(locked.c_str(), 0500);
    // access() returns 0 when writing is still allowed, as it is for root. The failure cannot be
    // provoked then, so the test is skipped.
    if (access(locked.c_str(), W_OK) == 0) {
        // GTEST_SKIP returns from the test, so the permissions are restored before it.
        chmod(locked.c_str(), 0700);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    LogCapture log;
    EXPECT_FALSE(list.SaveFile(wxString::FromUTF8(lockedFile), wxString()));
    // The permissions are restored before the checks, so that the folder can be removed again
    // whatever they find.
    chmod(locked.c_str(), 0700);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Error - Failed to open file:")) << log.Dump();
    EXPECT_EQ(testfiles::ReadBytes(lockedFile), earlier);
    EXPECT_EQ(list.fileName, "before.tle");
}

TEST(TLEListWrite, SymbolicLinkStaysALink)
{
    TempDir dir;
    const std::string real = dir.Write("real.tle", "OLD\n");
    const std::string link = dir.Path("link.tle");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    TLEList list = Load(TleDataPath("bare-two-line-sets.tle"));
    ASSERT_TRUE(list.SaveFile(wxString::FromUTF8(link), wxString()));
    // Renaming a temporary file onto the link path would replace the link with a regular file. The
    // link must survive, and the new sets must be found through the path of the real file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Load(real).size(), 2u);
}
