// JSON file wrapper: tolerant reading, the styled writer's exact layout,
// failure messages, and member-as-text conversion.
#include "wxJSONFile.h"

#include "common/LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace testfiles;

namespace {

// Closing message that the loader logs after the parser's own error. The tests compare it as a
// whole string, so a change of wording in the loader has to be repeated here.
const char* const notWellFormed = "ERROR: the JSON document is not well-formed";

bool LoadText(const std::string& text, JSONValue& value)
{
    // The stream reads the string's own buffer without copying it, so text must outlive the
    // stream; here both last until the call returns. Passing the size keeps the byte count
    // independent of any terminator.
    wxMemoryInputStream stream(text.data(), text.size());
    return wxJSONFile::LoadFromFile(stream, value);
}

} // namespace

TEST(JsonFileLoad, AcceptsBomCommentsAndLiteralsInAnyCase)
{
    // Literals in mixed case are accepted outside strings, while the same word and the comment
    // marks inside "s" have to come through untouched. The last number is 2^64 - 1, which a double
    // cannot hold exactly, so it must be kept as an unsigned integer.
    const std::string text =
        "\xEF\xBB\xBF// leading comment\n"
        "/* block\n comment */ {\n"
        "  \"a\" : True, // trailing comment\n"
        "  \"b\" : FALSE,\n"
        "  \"c\" : Null,\n"
        "  \"s\" : \"TRUE stays /* not a comment */ // nor this\",\n"
        "  \"n\" : [1, -2.5e3, 18446744073709551615]\n"
        "}\n// after\n";
    LogCapture log;
    JSONValue value;
    ASSERT_TRUE(LoadText(text, value)) << log.Dump();
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    EXPECT_EQ(value["a"], true);
    EXPECT_EQ(value["b"], false);
    EXPECT_TRUE(value["c"].is_null());
    EXPECT_EQ(value["s"], "TRUE stays /* not a comment */ // nor this");
    EXPECT_EQ(value["n"][1].get<double>(), -2500.0);
    EXPECT_EQ(value["n"][2].get<unsigned long long>(), 18446744073709551615ull);
    // Members keep the order of the file.
    std::string keys;
    // The keys are joined in iteration order. Sorted keys would give "abcns", so the expected
    // "abcsn" tells file order from alphabetical order.
    for (auto it = value.begin(); it != value.end(); ++it)
        keys += it.key();
    EXPECT_EQ(keys, "abcsn");
}

TEST(JsonFileLoad, ArrayRootIsAccepted)
{
    JSONValue value;
    ASSERT_TRUE(LoadText(" [1, {\"x\": \"y/z\"}] ", value));
    EXPECT_EQ(value[1]["x"], "y/z");
}

TEST(JsonFileLoad, MalformedDocumentsFailWithTheParserErrorThenTheClosingMessage)
{
    // Each entry has to fail on its own. The root cases show that a bare number, string or literal
    // is refused although it is valid JSON elsewhere; in the UTF-8 case C3 opens a two-byte
    // sequence that 28 cannot continue; 1e400 is beyond the range of a double, which ends near
    // 1.8e308.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"number root", "5"},
        {"string root", "\"text\""},
        {"literal root", "true"},
        {"text before the root", "var x = {\"a\": 1}"},
        {"missing closing brace", "{\"a\": [1, 2]"},
        {"missing closing bracket", "[[1, 2], [3"},
        {"text after the root", "{\"a\": 1} {\"b\": 2}"},
        {"trailing comma", "[1, 2,]"},
        {"unquoted key", "{a: 1}"},
        {"misspelt literal", "{\"a\": ture}"},
        {"unterminated string", "{\"a\": \"abc"},
        {"unterminated comment", "{\"a\": 1} /* open"},
        {"comment before nothing", "/* only a comment */"},
        {"invalid UTF-8", "{\"a\": \"\xC3\x28\"}"},
        {"number overflow", "[1e400]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Starts as an object so that the null check below proves that a failed load resets the
        // caller's value rather than leaving it alone.
        JSONValue value = JSONValue::object();
        EXPECT_FALSE(LoadText(c.text, value));
        EXPECT_TRUE(value.is_null());
        const auto errors = log.Texts(wxLOG_Error);
        // Must stop the test on a mismatch, because the next lines index both entries.
        ASSERT_EQ(errors.size(), 2u) << log.Dump();
        EXPECT_FALSE(errors[0].empty()) << log.Dump();
        EXPECT_NE(errors[0], notWellFormed);
        EXPECT_EQ(errors[1], notWellFormed);
        for (const auto& r : log.Records())
            EXPECT_EQ(r.func, "wxJSONFile::LoadFromFile");
    }
}

TEST(JsonFileLoad, ErrorNamesTheLineAndColumn)
{
    LogCapture log;
    JSONValue value;
    // The brace that stands where the value of "b" should be is on the third line, counting from
    // 1.
    EXPECT_FALSE(LoadText("{\n  \"a\": 1,\n  \"b\": }\n", value));
    const auto errors = log.Texts(wxLOG_Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors[0].Contains("line 3")) << log.Dump();
    // The parser's text is logged as data, never used as a format.
    LogCapture log2;
    // The key is a valid string; parsing fails at %d, where a value should begin. Were the
    // parser's message used as a format, these sequences would be read as conversions with no
    // arguments behind them.
    EXPECT_FALSE(LoadText("{\"%s%n\": %d}", value));
    EXPECT_EQ(log2.Texts(wxLOG_Error).back(), notWellFormed);
}

TEST(JsonFileLoad, StreamNotInAGoodStateIsReported)
{
    LogCapture log;
    wxFFileInputStream stream("/nonexistent/folder/file.json", "rb");
    JSONValue value;
    EXPECT_FALSE(wxJSONFile::LoadFromFile(stream, value));
    // Looks for the message among the records instead of comparing the whole list, since the
    // wxWidgets file stream logs its own error when the open fails.
    EXPECT_TRUE(log.Has(wxLOG_Error, "JSON file input stream error!")) << log.Dump();
}

TEST(JsonFileLoad, DeepNestingNeitherCrashesNorRecurses)
{
    // The balanced text is 400,000 characters long. Code that used one stack frame per level, in
    // parsing or in releasing the value, would risk running out of stack here.
    const int depth = 200000;
    std::string text(depth, '[');
    text.append(depth, ']');
    JSONValue value;
    EXPECT_TRUE(LoadText(text, value));
    // Unbalanced: fails cleanly.
    LogCapture log;
    // The value still holds the deep tree from the load above, so this call also has to release
    // it.
    EXPECT_FALSE(LoadText(std::string(depth, '['), value));
    EXPECT_TRUE(log.Has(wxLOG_Error, notWellFormed));
}

TEST(JsonFileSave, StyledLayoutIsExact)
{
    // Numbers are written with up to ten significant digits: 151.20934567 becomes 151.2093457, and
    // 12345678901 has eleven digits, so it turns into 1.23456789e+10. Very small values take the
    // exponent form too, and negative zero keeps its sign.
    JSONValue value = JSONValue::object();
    value["//"] = "a/b \"q\" \\ tab\t";
    value["n"] = 151.20934567;
    value["i"] = 5;
    value["neg"] = -12;
    value["arr"] = JSONValue::array({1, 2.5, 1e-7, 12345678901.0});
    value["o"] = JSONValue::object();
    value["e"] = JSONValue::array();
    value["t"] = true;
    value["z"] = nullptr;
    value["u"] = "\xC3\xA9\n";
    // The braces with a key and a value make an object; JSONValue::array states that the inner
    // lists are arrays, whatever they contain.
    value["nested"] = {{"k", JSONValue::array({JSONValue::array({0.1, -0.0})})}};
    const std::string expected =
        "{\n"
        "   \"//\" : \"a/b \\\"q\\\" \\\\ tab\\t\",\n"
        "   \"n\" : 151.2093457,\n"
        "   \"i\" : 5,\n"
        "   \"neg\" : -12,\n"
        "   \"arr\" : [\n"
        "      1,\n"
        "      2.5,\n"
        "      1e-07,\n"
        "      1.23456789e+10\n"
        "   ],\n"
        "   \"o\" : {},\n"
        "   \"e\" : [],\n"
        "   \"t\" : true,\n"
        "   \"z\" : null,\n"
        "   \"u\" : \"\xC3\xA9\\n\",\n"
        "   \"nested\" : {\n"
        "      \"k\" : [\n"
        "         [\n"
        "            0.1,\n"
        "            -0\n"
        "         ]\n"
        "      ]\n"
        "   }\n"
        "}";
    EXPECT_EQ(wxJSONFile::StyledText(value), expected);

    TempDir dir;
    const wxString path = dir.Str("layout.json");
    LogCapture log;
    ASSERT_TRUE(wxJSONFile::SaveToFile(wxFileName(path), value)) << log.Dump();
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    // The file is the styled text with two additions: the three-byte UTF-8 mark in front and one
    // newline at the end. StyledText itself gives neither.
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF" + expected + "\n");
}

TEST(JsonFileSave, NonFiniteNumbersAreWrittenAsNull)
{
    // JSON has no notation for NaN or infinity. The conversion is one-way: reading the text back
    // gives nulls, not numbers.
    JSONValue value = JSONValue::array({std::nan(""), HUGE_VAL});
    EXPECT_EQ(wxJSONFile::StyledText(value), "[\n   null,\n   null\n]");
}

TEST(JsonFileSave, WrittenFileReadsBackAndPythonAcceptsIt)
{
    // 1.5 survives the ten-digit output exactly, which the equality check below needs; a value
    // such as 151.20934567 would come back rounded and compare unequal.
    JSONValue value = {{"type", "FeatureCollection"},
                       {"list", JSONValue::array({1.5, "x", false, nullptr, JSONValue::object()})}};
    TempDir dir;
    const wxString path = dir.Str("round trip.json");
    ASSERT_TRUE(wxJSONFile::SaveToFile(wxFileName(path), value));
    wxFFileInputStream stream(path, "rb");
    JSONValue back;
    ASSERT_TRUE(wxJSONFile::LoadFromFile(stream, back));
    EXPECT_EQ(back, value);

    // The skip returns from the test, so it has to stay after the round-trip checks, which need no
    // Python.
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not available";
    // Python's json module refuses text that starts with a byte-order mark, and the utf-8-sig
    // codec removes it. The path is in single quotes because the file name contains a space.
    const std::string command = "python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding=\"utf-8-sig\"))' '" +
                                path.utf8_string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(JsonFileSave, FailuresAreReportedAndLeaveTheOldFile)
{
    const JSONValue value = {{"a", 1}};
    {
        LogCapture log;
        // An empty file name gives an empty path, so the message ends right after its line break.
        EXPECT_FALSE(wxJSONFile::SaveToFile(wxFileName(), value));
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"Error saving to JSON file:\n"})
            << log.Dump();
    }
    {
        const wxString path = "/nonexistent/folder/out.json";
        LogCapture log;
        EXPECT_FALSE(wxJSONFile::SaveToFile(wxFileName(path), value));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + path)) << log.Dump();
        // The open failure is logged first and the general save error last, both with the path.
        EXPECT_EQ(log.Texts(wxLOG_Error).back(), "Error saving to JSON file:\n" + path);
    }
    // Root is not bound by the permission bits and would overwrite the file, so the read-only case
    // is run for other users only.
    if (geteuid() != 0) {
        TempDir dir;
        const wxString path = dir.Str("readonly.json");
        {
            // The inner scope closes the stream, so "old" is on disk before the permissions change
            // and the save is tried.
            std::ofstream out(path.utf8_string());
            out << "old";
        }
        chmod(path.utf8_str(), 0444);
        LogCapture log;
        EXPECT_FALSE(wxJSONFile::SaveToFile(wxFileName(path), value));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error saving to JSON file:\n" + path)) << log.Dump();
        EXPECT_EQ(ReadBytes(path), "old");
    }
}

TEST(JsonFileSave, ReplacesAnExistingFileWhole)
{
    TempDir dir;
    const wxString path = dir.Str("old.json");
    {
        // The old file is far longer than the six bytes that replace it, so any part of it left
        // behind would show in the comparison.
        std::ofstream out(path.utf8_string());
        out << std::string(10000, 'x');
    }
    ASSERT_TRUE(wxJSONFile::SaveToFile(wxFileName(path), JSONValue::array()));
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[]\n");
    // No temporary file is left beside it.
    wxArrayString files;
    // GetAllFiles also descends into subfolders, so a leftover anywhere under the temporary folder
    // would be counted.
    wxDir::GetAllFiles(dir.Str(), &files);
    EXPECT_EQ(files.size(), 1u);
}

TEST(JsonStringMember, ConvertsEachTypeAndLeavesTheTextOtherwise)
{
    const JSONValue object = {{"s", "a/b"},      {"i", 5},          {"neg", -7},
                              {"u", 18446744073709551615ull},       {"d", 151.20934567},
                              {"t", true},       {"f", false},      {"z", nullptr},
                              {"a", JSONValue::array({1, 2, 3})},   {"o", {{"x", 1}, {"y", 2}}}};
    // Containers are given as their element count in brackets, [3] for three items and {2} for two
    // members, and doubles get the ten digits of the file writer. A key that is not there leaves
    // the caller's text as it was.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"s", "a/b"}, {"i", "5"},         {"neg", "-7"}, {"u", "18446744073709551615"},
                 {"d", "151.2093457"}, {"t", "true"}, {"f", "false"}, {"z", "null"},
                 {"a", "[3]"},  {"o", "{2}"},         {"missing", "unchanged"}};
    for (const auto& c : cases) {
        wxString text = "unchanged";
        GetJSONStringMember(object, c.key, text);
        EXPECT_EQ(text, wxString::FromUTF8(c.text)) << c.key;
    }
    wxString text = "unchanged";
    // One string goes through three calls on values that are not objects, so a write by any of
    // them would show in the single check. The "0" is not taken as an array index.
    GetJSONStringMember(JSONValue::array({1}), "0", text);
    GetJSONStringMember(JSONValue("s"), "s", text);
    GetJSONStringMember(JSONValue(), "s", text);
    EXPECT_EQ(text, "unchanged");
    // Keys and values outside ASCII.
    const JSONValue accented = {{"caf\xC3\xA9", "cr\xC3\xA8me"}};
    GetJSONStringMember(accented, wxString::FromUTF8("caf\xC3\xA9"), text);
    EXPECT_EQ(text, wxString::FromUTF8("cr\xC3\xA8me"));
}

namespace {

// Hands out its text a few bytes per read, or fails after failAt bytes.
class TrickleStream : public wxInputStream {
public:
    // With the default failAt the error branch is never reached and the stream simply ends after
    // the text.
    TrickleStream(std::string text, size_t step, size_t failAt = std::string::npos)
        : text(std::move(text)), step(step), failAt(failAt) {}

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        // Tested before the size is worked out: it makes failAt 0 fail on the first read and keeps
        // failAt - pos below from wrapping round.
        if (pos >= failAt) {
            m_lasterror = wxSTREAM_READ_ERROR;
            return 0;
        }
        // The smallest limit wins. With step 4096 and failAt 10, the first read gives at most 10
        // bytes and, once those are out, the next one reports the error.
        const size_t n = std::min({size, step, text.size() - pos, failAt - pos});
        if (n == 0) {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        std::memcpy(buffer, text.data() + pos, n);
        pos += n;
        return n;
    }

private:
    std::string text;
    size_t step;
    size_t failAt;
    // Advances by no more than the bytes left, so text.size() - pos cannot go below zero.
    size_t pos = 0;
};

} // namespace

TEST(JsonFileLoad, ReadsAlikeWhateverTheSizeOfEachRead)
{
    // Every byte of these lands on an edge of some read.
    const std::string texts[] = {
        "\xEF\xBB\xBF/* c */ // d\n {\"a\" : True, \"b\":[FALSE,NULL,tRuE],\"s\":\"TRUE \\\" // \\\\\",/**/\"n\":-1.5e3}",
        "[Truex]",
        "[nulls, TRUE_]",
        "// only\n/* comments */",
        "\xEF\xBB\xBF \n  x",
        "\n\n   /",
        "{\"a\":1} /* open",
        "/* open",
        "{\"a\": [1, 2,]}",
        "[\"\\\\\", False, \"\\\"Null\"]",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Keeps the messages of the single-buffer load as the reference for each step size, so the
        // inner captures must not add to it.
        LogCapture whole;
        JSONValue expected;
        const bool ok = LoadText(text, expected);
        // With a step of 1 the byte-order mark, the two-character comment marks, the escapes and
        // the literals are all split between reads, so the loader must carry its state from one
        // read to the next.
        for (const size_t step : {1, 2, 3, 5, 7}) {
            SCOPED_TRACE(step);
            LogCapture log;
            TrickleStream stream(text, step);
            JSONValue value;
            EXPECT_EQ(wxJSONFile::LoadFromFile(stream, value), ok);
            EXPECT_EQ(value, expected);
            // Parser errors name a line and column, so equal texts also mean that positions are
            // counted alike across read boundaries.
            EXPECT_EQ(log.Texts(wxLOG_Error), whole.Texts(wxLOG_Error));
        }
    }
}

TEST(JsonFileLoad, ReadErrorPartWayIsReportedAsSuch)
{
    const std::string text = "{\"a\": [1, 2, 3], \"b\": \"" + std::string(200000, 'x') + "\"}";
    // The three points are before the first byte, inside the array after "[1, ", and in the middle
    // of the long string.
    for (const size_t failAt : {size_t{0}, size_t{10}, size_t{100000}}) {
        SCOPED_TRACE(failAt);
        LogCapture log;
        TrickleStream stream(text, 4096, failAt);
        JSONValue value;
        EXPECT_FALSE(wxJSONFile::LoadFromFile(stream, value));
        EXPECT_TRUE(value.is_null());
        // The cut text is malformed as well, but the read error must be the sole message, without
        // the parser's error or the closing one.
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{"JSON file input stream error!"});
    }
}
