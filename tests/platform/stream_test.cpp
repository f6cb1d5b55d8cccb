#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ts
