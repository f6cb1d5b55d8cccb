#include <gtest/gtest.h>

#include <limits>

#include "platform/errors.h"
#include "platform/istream.h"
#include "platform/stream.h"

namespace ts {
namespace {

TEST(MemoryStream, ReadsWritesAndSeeksFromEachOrigin) {
    TMemoryStream s;
    s.WriteValue<std::uint32_t>(0x04030201);
    s.WriteBuffer("xyz", 3);
    EXPECT_EQ(HexString(s.Bytes()), "01 02 03 04 78 79 7a");
    EXPECT_EQ(s.Size(), 7);
    EXPECT_EQ(s.Seek(-3, SeekOrigin::End), 4);
    EXPECT_EQ(s.Seek(1, SeekOrigin::Current), 5);
    char c = 0;
    EXPECT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, 'y');
    s.SetPosition(0);
    EXPECT_EQ(s.ReadValue<std::uint16_t>(), 0x0201);
    // Overwriting in the middle keeps the size; writing past the end grows it.
    s.WriteBuffer("AB", 2);
    s.Seek(0, SeekOrigin::End);
    s.WriteBuffer("!", 1);
    EXPECT_EQ(HexString(s.Bytes()), "01 02 41 42 78 79 7a 21");
}

TEST(MemoryStream, CheckedReadRaisesOnShortData) {
    TMemoryStream s(std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_THROW(s.ReadValue<std::int32_t>(), EReadError);
    s.SetPosition(3);
    std::uint8_t b;
    EXPECT_EQ(s.Read(&b, 1), 0);
    EXPECT_EQ(s.Remaining(), 0);
}

TEST(MemoryIStream, HonoursTheComponentModelContract) {
    auto s = CreateMemoryIStream();
    std::uint32_t n = 0;
    ASSERT_EQ(s->Write("hello", 5, &n), S_OK);
    EXPECT_EQ(n, 5u);
    std::uint64_t pos = 99;
    ASSERT_EQ(s->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 3u);
    ASSERT_EQ(s->Seek(-1, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos, 2u);
    char buf[8] = {};
    // A read past the end delivers what there is and says so with S_FALSE.
    EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buf, n), "llo");
    EXPECT_TRUE(Failed(s->Seek(-10, STREAM_SEEK_SET, &pos)));
    EXPECT_TRUE(Failed(s->Seek(0, 7, &pos)));
    ASSERT_EQ(s->SetSize(2), S_OK);
    s->Seek(0, STREAM_SEEK_END, &pos);
    EXPECT_EQ(pos, 2u);
}

// A position past what 64 signed bits or memory can hold is refused with a result code: no
// exception and no overflow crosses the interface, and the stream stays as it was.
TEST(MemoryIStream, RefusesPositionsBeyondReachWithAResultCode) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        std::int64_t from;  // the position seeked to first
        std::int64_t move;
        std::uint32_t origin;
    } seeks[] = {
        {"past the top from the current position", kMax, 1, STREAM_SEEK_CUR},
        {"the largest move from the current position", 7, kMax, STREAM_SEEK_CUR},
        {"the largest move from the end", 0, kMax, STREAM_SEEK_END},
        {"below zero by the most", 0, kMin, STREAM_SEEK_CUR},
    };
    for (const Case& c : seeks) {
        auto s = CreateMemoryIStream({'a', 'b', 'c'});
        std::uint64_t pos = 0;
        ASSERT_EQ(s->Seek(c.from, STREAM_SEEK_SET, &pos), S_OK) << c.name;
        EXPECT_EQ(s->Seek(c.move, c.origin, &pos), STG_E_INVALIDFUNCTION) << c.name;
        EXPECT_EQ(pos, static_cast<std::uint64_t>(c.from)) << c.name;
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK) << c.name;
        EXPECT_EQ(pos, static_cast<std::uint64_t>(c.from)) << c.name;
    }
    // Writing there would need more bytes than a vector can ever have.
    for (const std::int64_t at : {kMax - 1, kMax}) {
        auto s = CreateMemoryIStream({'a', 'b', 'c'});
        std::uint64_t pos = 0;
        ASSERT_EQ(s->Seek(at, STREAM_SEEK_SET, &pos), S_OK);
        std::uint32_t written = 99;
        EXPECT_EQ(s->Write("wxyz", 4, &written), E_OUTOFMEMORY) << at;
        EXPECT_EQ(written, 0u) << at;
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_END, &pos), S_OK);
        EXPECT_EQ(pos, 3u) << at;
    }
}

}  // namespace
}  // namespace ts
