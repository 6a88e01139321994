/*
 * Checks the packed colour type and the named palette built from it against wxColour as the
 * reference. One table pairs each palette constant with its expected channels, and the palette
 * tests walk it to check the stored value and the trip through the toolkit and back. The
 * PackedColour tests then cover channel order, the unset state and equality. The static assertions
 * hold properties that must be true at compile time, so breaking one stops the build instead of
 * failing a test.
 */
#include "ColourPalette.h"

#include <gtest/gtest.h>
#include <wx/colour.h>

#include <type_traits>

namespace {

// The colour is held by address, so the checks read the palette constant itself and not a copy
// made for the table.
struct Entry {
    const char* name;
    const PackedColour* colour;
    int r, g, b;
};

// The name is used twice: #n gives the text shown in failure messages and &n the address of the
// constant, so the two cannot drift apart.
#define ENTRY(n, r, g, b) {#n, &n, r, g, b}

const Entry kPalette[] = {
    ENTRY(PALETTE_BLACK, 0, 0, 0),
    ENTRY(PALETTE_RED, 255, 0, 0),
    ENTRY(PALETTE_DARK_RED, 127, 0, 0),
    ENTRY(PALETTE_MEDIUM_RED, 180, 0, 0),
    ENTRY(PALETTE_GREEN, 0, 255, 0),
    ENTRY(PALETTE_DARK_GREEN, 0, 127, 0),
    ENTRY(PALETTE_MEDIUM_GREEN, 0, 180, 0),
    ENTRY(PALETTE_BLUE, 0, 0, 255),
    ENTRY(PALETTE_LIGHT_BLUE, 80, 80, 255),
    ENTRY(PALETTE_PALE_BLUE, 127, 127, 255),
    ENTRY(PALETTE_DARK_BLUE, 0, 0, 127),
    ENTRY(PALETTE_MEDIUM_BLUE, 0, 0, 180),
    ENTRY(PALETTE_CYAN, 0, 255, 255),
    ENTRY(PALETTE_MAGENTA, 255, 0, 255),
    ENTRY(PALETTE_YELLOW, 255, 255, 0),
    ENTRY(PALETTE_OLIVE, 128, 128, 0),
    ENTRY(PALETTE_WHITE, 255, 255, 255),
    ENTRY(PALETTE_NEAR_WHITE, 250, 250, 250),
    ENTRY(PALETTE_LIGHT_BROWN, 121, 86, 57),
    ENTRY(PALETTE_BROWN, 150, 74, 0),
    ENTRY(PALETTE_DARK_BROWN, 95, 67, 46),
    ENTRY(PALETTE_SILVER, 192, 192, 192),
    ENTRY(PALETTE_GREY, 128, 128, 128),
    ENTRY(PALETTE_DARK_GREY, 64, 64, 64),
    ENTRY(PALETTE_ORANGE, 255, 128, 0),
    ENTRY(PALETTE_VIOLET, 140, 0, 255),
    ENTRY(PALETTE_MIDNIGHT_BLUE, 26, 26, 112),
    ENTRY(PALETTE_NAVY, 0, 0, 127),
    ENTRY(PALETTE_AZURE, 0, 127, 255),
    ENTRY(PALETTE_SKY_BLUE, 164, 214, 228),
    ENTRY(PALETTE_SPRING_GREEN, 0, 255, 127),
    ENTRY(PALETTE_INDIGO, 74, 0, 130),
    ENTRY(PALETTE_BLUE_VIOLET, 138, 43, 227),
    ENTRY(PALETTE_RED_ORANGE, 255, 64, 0),
    ENTRY(PALETTE_FUCHSIA, 255, 0, 255),
    ENTRY(PALETTE_PURPLE, 128, 0, 128),
    ENTRY(PALETTE_PINK, 255, 191, 204),
    ENTRY(PALETTE_CRIMSON, 220, 20, 60),
    ENTRY(PALETTE_CHARTREUSE, 127, 255, 0),
    ENTRY(PALETTE_CHARTREUSE_2, 127, 255, 0),
    ENTRY(PALETTE_FOREST_GREEN, 34, 139, 34),
    ENTRY(PALETTE_LIME_GREEN, 50, 205, 50),
    ENTRY(PALETTE_CHOCOLATE, 210, 105, 30),
    ENTRY(PALETTE_GOLDENROD, 218, 165, 32),
};

} // namespace

TEST(Palette, EveryEntryIsItsOpaqueColour)
{
    // Guards the table's length: a row added or dropped by accident fails here, and a new row
    // needs this count raised.
    ASSERT_EQ(std::size(kPalette), 44u);
    for (const Entry& e : kPalette) {
        ASSERT_TRUE(e.colour->IsOk()) << e.name;
        EXPECT_EQ(*e.colour, wxColour(e.r, e.g, e.b, 255)) << e.name;
        EXPECT_EQ(e.colour->Alpha(), 255) << e.name;
    }
}

TEST(Palette, SharedValuesStayDistinctNames)
{
    EXPECT_EQ(PALETTE_NAVY, PALETTE_DARK_BLUE);
    EXPECT_EQ(PALETTE_FUCHSIA, PALETTE_MAGENTA);
    EXPECT_EQ(PALETTE_CHARTREUSE_2, PALETTE_CHARTREUSE);
    // Compares addresses. Turning one name into a reference to the other would pass the value
    // checks above and fail here.
    EXPECT_NE(&PALETTE_NAVY, &PALETTE_DARK_BLUE);
    // 127 and 128 are both in use.
    EXPECT_EQ(PALETTE_DARK_RED.Red(), 127);
    EXPECT_EQ(PALETTE_GREY.Red(), 128);
}

TEST(Palette, EveryEntryRoundTripsThroughTheToolkit)
{
    for (const Entry& e : kPalette) {
        const wxColour w = ToWxColour(*e.colour);
        ASSERT_TRUE(w.IsOk()) << e.name;
        EXPECT_EQ(w.Red(), e.r) << e.name;
        EXPECT_EQ(w.Green(), e.g) << e.name;
        EXPECT_EQ(w.Blue(), e.b) << e.name;
        EXPECT_EQ(w.Alpha(), 255) << e.name;
        // The channels were compared one by one; this compares the whole 32-bit word, so both
        // types must also agree on where each channel sits.
        EXPECT_EQ(w.GetRGBA(), e.colour->GetRGBA()) << e.name;
        EXPECT_TRUE(PackedColour(w) == *e.colour) << e.name;
    }
}

// Records hold their colour by value, so that they can be copied on any
// thread: nothing shared, nothing counted.
static_assert(std::is_trivially_copyable_v<PackedColour>);
// The four channels take four bytes, and the unset state must still differ from transparent black,
// so there has to be room beyond them. Eight bytes is the ceiling.
static_assert(sizeof(PackedColour) <= 8);
// Works only while the constants and the channel getters can be evaluated at compile time.
static_assert(PALETTE_SKY_BLUE.Red() == 164 && PALETTE_SKY_BLUE.Green() == 214 && PALETTE_SKY_BLUE.Blue() == 228);

TEST(PackedColour, PacksAsTheToolkitsRGBA)
{
    // {1, 2, 3, 4} and {0x12, 0x34, 0x56, 0x78} have four different channels, so any swap shows.
    // With red in the lowest byte, 1, 2, 3, 4 packs to 0x04030201.
    const struct {
        unsigned char r, g, b, a;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 0, 255}, {255, 255, 255, 255}, {1, 2, 3, 4},
                 {255, 0, 0, 128}, {0, 255, 0, 1}, {0, 0, 255, 254}, {0x12, 0x34, 0x56, 0x78}};
    for (const auto& c : cases) {
        const wxColour reference(c.r, c.g, c.b, c.a);
        const PackedColour packed(c.r, c.g, c.b, c.a);
        SCOPED_TRACE(reference.GetAsString(wxC2S_CSS_SYNTAX));
        // Holds for {0, 0, 0, 0} too: a packed word of zero is a set colour, so validity cannot be
        // read from the word alone.
        EXPECT_TRUE(packed.IsOk());
        EXPECT_EQ(packed.GetRGBA(), reference.GetRGBA());
        EXPECT_EQ(PackedColour::FromRGBA(reference.GetRGBA()), packed);
        EXPECT_EQ(packed.Red(), c.r);
        EXPECT_EQ(packed.Green(), c.g);
        EXPECT_EQ(packed.Blue(), c.b);
        EXPECT_EQ(packed.Alpha(), c.a);
        // Both ways through the toolkit.
        EXPECT_EQ(PackedColour(reference), packed);
        const wxColour back = ToWxColour(packed);
        ASSERT_TRUE(back.IsOk());
        EXPECT_TRUE(back == reference);
    }
    EXPECT_EQ(PackedColour(1, 2, 3).Alpha(), 255);  // opaque unless told
}

TEST(PackedColour, UnsetIsTheToolkitsInvalidColour)
{
    const PackedColour unset;
    EXPECT_FALSE(unset.IsOk());
    EXPECT_EQ(PackedColour(wxColour()), unset);
    EXPECT_FALSE(ToWxColour(unset).IsOk());
    // The getters may be called on an unset colour and give 0, which is also what black gives.
    // Only IsOk or a comparison tells the two apart.
    EXPECT_EQ(unset.Red(), 0);
    EXPECT_EQ(unset.Alpha(), 0);
    // Unset is not transparent black.
    EXPECT_NE(unset, PackedColour(0, 0, 0, 0));
    EXPECT_NE(unset, PALETTE_BLACK);
}

TEST(PackedColour, ComparesAsTheToolkitDoes)
{
    // Neighbours differ in one respect: unset against transparent black, opaque against alpha 40,
    // blue 30 against 31. An equality that ignored any of these would be caught.
    const wxColour colours[] = {wxColour(), wxColour(0, 0, 0, 0), wxColour(0, 0, 0), wxColour(10, 20, 30),
                                wxColour(10, 20, 30, 40), wxColour(10, 20, 31), wxColour(255, 255, 255)};
    for (size_t i = 0; i < std::size(colours); ++i)
        for (size_t j = 0; j < std::size(colours); ++j) {
            SCOPED_TRACE(testing::Message() << i << " / " << j);
            const wxColour& a = colours[i];
            const wxColour& b = colours[j];
            // The toolkit's own answer is the expected value. The loops take both orders of each
            // pair and each colour with itself, unset included.
            EXPECT_EQ(PackedColour(a) == PackedColour(b), a == b);
            EXPECT_EQ(PackedColour(a) != PackedColour(b), a != b);
        }
}
