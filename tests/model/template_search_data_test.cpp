/*
 * Tests the stored image of TTemplateSearchData. The image holds a 16-bit version word, a counted
 * list of templates, a counted list of usages and an optional trailing admin byte. Loading
 * rebuilds both lists, then binds each usage link to a template item by name. A truncated or
 * damaged image empties both lists and reports failure through LoadFromStreamReporting instead of
 * throwing. SaveToStream must give back the loaded bytes exactly and raise EWriteError on a short
 * write. The filled sample from demo::FillSampleSearchData drives the round-trip, truncation and
 * write tests.
 */
#include "model/template_search_data.h"

#include <gtest/gtest.h>

#include <limits>

#include "demo/sample_search_data.h"
#include "platform/errors.h"
#include "tests/support/bytes.h"

namespace ts {
namespace {

using test::Bytes;
using test::HexOf;
using test::ImageOf;

std::vector<std::uint8_t> SampleImage() {
    TTemplateSearchData data;
    demo::FillSampleSearchData(data);
    return ImageOf(data);
}

// 284 is 0x011C, written low byte first as "1c 01". Then come two zero counts of four bytes each
// and a zero admin byte, so 2 + 4 + 4 + 1 = 11.
TEST(SearchDataImage, ANewContainerIsElevenBytes) {
    TTemplateSearchData data;
    EXPECT_EQ(HexOf(data), "1c 01 00 00 00 00 00 00 00 00 00");
    auto s = Bytes().u16(284).i32(0).i32(0).u8(0).stream();
    // The stored zero admin byte must clear a flag that was set before the load.
    data.AdminOnly = true;
    data.LoadFromStream(s);
    EXPECT_EQ(data.Templates.Count(), 0);
    EXPECT_FALSE(data.AdminOnly);
}

TEST(SearchDataImage, TheVersionWordIsCarriedButNeverCompared) {
    for (std::uint16_t version : {0, 1, 283, 285, 0xFFFF}) {
        // The image holds one template "T" with no icon and no items, then no usages, then an
        // admin byte of 1.
        auto s = Bytes().u16(version).i32(1).str("T").u16(0).str("").str("").u8(0).i32(0).i32(0).u8(1).stream();
        TTemplateSearchData data;
        data.LoadFromStream(s);
        EXPECT_EQ(data.Templates.Count(), 1) << version;
        EXPECT_TRUE(data.AdminOnly) << version;
        // FormatVersion stays 284 whatever word was read, so a load never changes it.
        EXPECT_EQ(FormatVersion, 284) << version;
    }
}

TEST(SearchDataImage, TheAdminFlagIsOptionalAndAnyNonZeroByteIsTrue) {
    struct Case {
        const char* name;
        Bytes image;
        bool admin;
        bool flagMissing;  // told to the host, which may want to say so
    } cases[] = {
        {"missing", Bytes().u16(284).i32(0).i32(0), false, true},
        {"zero", Bytes().u16(284).i32(0).i32(0).u8(0), false, false},
        {"one", Bytes().u16(284).i32(0).i32(0).u8(1), true, false},
        {"0x80", Bytes().u16(284).i32(0).i32(0).u8(0x80), true, false},
    };
    for (auto& c : cases) {
        auto s = c.image.stream();
        TTemplateSearchData data;
        // Each case starts from the opposite value, to show that every load writes the flag; a
        // missing byte gives false.
        data.AdminOnly = !c.admin;
        const TLoadReport report = data.LoadFromStreamReporting(s);
        EXPECT_TRUE(report.Ok) << c.name;
        EXPECT_EQ(data.AdminOnly, c.admin) << c.name;
        EXPECT_EQ(report.AdminFlagMissing, c.flagMissing) << c.name;
    }
}

TEST(SearchDataImage, ARealisticContainerRoundTripsByteForByte) {
    const auto image = SampleImage();
    TMemoryStream s(image);
    TTemplateSearchData data;
    ASSERT_TRUE(data.LoadFromStreamReporting(s).Ok);
    ASSERT_EQ(data.Templates.Count(), 3);
    ASSERT_EQ(data.Usages.Count(), 4);
    EXPECT_EQ(data.Templates.Items(2).Name, "Участки «Город»");
    EXPECT_FALSE(data.Templates.Items(2).Items(2).Searchable);
    ASSERT_NE(data.Templates.Items(0).Icon, nullptr);
    EXPECT_EQ(data.Usages.Items(1).Items(2).LinkTable, "Здания_тех");
    EXPECT_TRUE(data.AdminOnly);
    // Saving the loaded data must give back the very same image.
    EXPECT_EQ(ImageOf(data), image);

    TTemplateSearchData copy;
    // Assign copies run-time item ids as well. Flipping one option bit afterwards shows that
    // SameStoredImage compares link options.
    copy.Assign(data);
    EXPECT_TRUE(SameStoredImage(copy, data));
    EXPECT_EQ(copy.Usages.Items(0).Items(0).ItemId, data.Usages.Items(0).Items(0).ItemId);
    copy.Usages.Items(0).Items(0).Options ^= loCaseInsensitive;
    EXPECT_FALSE(SameStoredImage(copy, data));
}

TEST(SearchDataLoad, BindsUsageLinksToItemsByExactName) {
    // Template 'Адреса' has 'Дом' then 'Улица'; the usage lists 'Улица', 'Дом', 'улица'.
    auto s = Bytes()
                 .u16(284)
                 .i32(1)
                 .str("Адреса").u16(0).str("").str("").u8(0)
                 .i32(2).str("Дом").str("").str("").str("").str("Улица").str("").str("").str("")
                 .i32(2)
                 .str("Адреса").str("L").i32(3)
                 .str("Улица").str("").str("").u16(0).u8(0)
                 .str("Дом").str("").str("").u16(0).u8(0)
                 .str("улица").str("").str("").u16(0).u8(0)
                 .str("Нет такого").str("L").i32(1).str("Дом").str("").str("").u16(0).u8(0)
                 .stream();
    TTemplateSearchData data;
    ASSERT_TRUE(data.LoadFromStreamReporting(s).Ok);
    const TSearchTemplate& t = data.Templates.Items(0);
    const TTemplateUsage& u = data.Usages.Items(0);
    // 'Улица' is the template's second item, so the first link takes Items(1).Id. The lower-case
    // 'улица' matches no item by exact name, so its ItemId stays 0.
    EXPECT_EQ(u.Items(0).ItemId, t.Items(1).Id);
    EXPECT_EQ(u.Items(1).ItemId, t.Items(0).Id);
    EXPECT_EQ(u.Items(2).ItemId, 0);
    // A usage of an unknown template stays, unbound.
    ASSERT_EQ(data.Usages.Count(), 2);
    EXPECT_EQ(data.Usages.Items(1).Items(0).ItemId, 0);
}

TEST(SearchDataLoad, UsagesBindToTheFirstOfTwoTemplatesWithOneName) {
    auto tmpl = [](Bytes& b) { b.str("T").u16(0).str("").str("").u8(0).i32(1).str("f").str("").str("").str(""); };
    Bytes b;
    b.u16(284).i32(2);
    tmpl(b);
    tmpl(b);
    // The usage names "T", which both templates match; its one link names item "f". The two
    // closing bytes are the link's partial mode and the admin byte.
    b.i32(1).str("T").str("L").i32(1).str("f").str("").str("").u16(0).u8(0).u8(0);
    auto s = b.stream();
    TTemplateSearchData data;
    ASSERT_TRUE(data.LoadFromStreamReporting(s).Ok);
    EXPECT_EQ(data.Usages.Items(0).Items(0).ItemId, data.Templates.Items(0).Items(0).Id);
    EXPECT_NE(data.Usages.Items(0).Items(0).ItemId, data.Templates.Items(1).Items(0).Id);
}

TEST(SearchDataLoad, EveryTruncationLoadsAsEmptyDataWithoutError) {
    const auto image = SampleImage();
    // The cut runs through every proper prefix, from the empty stream to one byte short.
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        TMemoryStream s(std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<long>(cut)));
        TTemplateSearchData data;
        demo::FillSampleSearchData(data);  // old content must not survive a failed load
        const TLoadReport report = data.LoadFromStreamReporting(s);
        if (cut == image.size() - 1) {  // only the optional admin byte is missing
            EXPECT_TRUE(report.Ok);
            EXPECT_EQ(data.Templates.Count(), 3);
            EXPECT_FALSE(data.AdminOnly);
            continue;
        }
        // Every other cut must fail and leave both lists empty, even though they were filled
        // before the load.
        ASSERT_FALSE(report.Ok) << cut;
        EXPECT_EQ(data.Templates.Count(), 0) << cut;
        EXPECT_EQ(data.Usages.Count(), 0) << cut;
        EXPECT_EQ(FormatVersion, 284);
    }
}

TEST(SearchDataLoad, HostileCountsAndLengthsLoadAsEmptyData) {
    // head writes the version, one template "T" and its two empty strings, so each case goes on
    // from the icon flag byte.
    auto head = [] { return Bytes().u16(284).i32(1).str("T").u16(0).str("").str(""); };
    struct Case {
        const char* name;
        Bytes image;
    } cases[] = {
        {"template count 0x7FFFFFFF", Bytes().u16(284).i32(0x7FFFFFFF).i32(0).u8(0)},
        {"usage count 0x7FFFFFFF", Bytes().u16(284).i32(0).i32(0x7FFFFFFF).u8(0)},
        {"name length 0x7FFFFFFF", Bytes().u16(284).i32(1).i32(0x7FFFFFFF).raw("abc")},
        {"name longer than the rest", Bytes().u16(284).i32(1).i32(20).raw("abc")},
        {"icon size 0x7FFFFFFF", head().u8(1).i32(0x7FFFFFFF).raw("BM")},
        {"icon size -1", head().u8(1).i32(-1).i32(0).i32(0)},
        {"icon not a BMP", head().u8(1).i32(4).raw("BMxx").i32(0).i32(0)},
        {"item count 0x7FFFFFFF", head().u8(0).i32(0x7FFFFFFF).i32(0)},
        {"link count 0x7FFFFFFF", Bytes().u16(284).i32(0).i32(1).str("T").str("L").i32(0x7FFFFFFF)},
    };
    // Each image claims more than it holds: a count or a length past the data, an icon size of -1,
    // or four icon bytes that are not a valid bitmap. Each must fail the load and empty both
    // lists. AdminOnly keeps the true value set by the sample.
    for (auto& c : cases) {
        auto s = c.image.stream();
        TTemplateSearchData data;
        demo::FillSampleSearchData(data);
        const TLoadReport report = data.LoadFromStreamReporting(s);
        EXPECT_FALSE(report.Ok) << c.name;
        EXPECT_EQ(data.Templates.Count(), 0) << c.name;
        EXPECT_EQ(data.Usages.Count(), 0) << c.name;
        EXPECT_TRUE(data.AdminOnly) << c.name << ": keeps its value after a failed load";
    }
    // Negative counts are empty lists, not damage.
    auto s = Bytes().u16(284).i32(-1).i32(std::numeric_limits<std::int32_t>::min()).u8(1).stream();
    TTemplateSearchData data;
    EXPECT_TRUE(data.LoadFromStreamReporting(s).Ok);
    // After two empty lists the admin byte is read as usual, so a loaded 1 gives true.
    EXPECT_TRUE(data.AdminOnly);
}

// A stream that accepts a fixed number of bytes and then refuses to write.
class FailingStream final : public TStream {
public:
    explicit FailingStream(std::int64_t limit) : limit_(limit) {}
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        // Write takes only as many bytes as keep the inner stream within limit and returns that
        // count. The short count is the failure that SaveToStream must raise.
        const std::int64_t n = std::min(count, limit_ - inner_.Size());
        return n > 0 ? inner_.Write(buffer, n) : 0;
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return inner_.Seek(offset, origin); }

private:
    std::int64_t limit_;
    TMemoryStream inner_;
};

TEST(SearchDataSave, AFailedWriteAnywhereIsRaised) {
    TTemplateSearchData data;
    demo::FillSampleSearchData(data);
    const auto size = static_cast<std::int64_t>(SampleImage().size());
    // Every limit here is below the size of the sample image, so each save must throw at some
    // write; a limit of exactly the size is enough.
    for (std::int64_t limit : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, size / 2, size - 1}) {
        FailingStream s(limit);
        EXPECT_THROW(data.SaveToStream(s), EWriteError) << limit;
    }
    FailingStream enough(size);
    EXPECT_NO_THROW(data.SaveToStream(enough));
}

}  // namespace
}  // namespace ts
