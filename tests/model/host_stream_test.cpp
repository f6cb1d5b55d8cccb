/*
 * Tests CopyHostStreamToBuffer and CopyBufferToHostStream against a COM IStream held in memory.
 * The copy into the buffer reads the host stream from its start, whatever its position, and puts
 * the bytes at the buffer's position. The copy to the host writes the whole buffer at the host's
 * current position. FlakyStream takes one fault per instance, so each failure case can check its
 * exact message text.
 */
#include "model/host_stream.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace ts {
namespace {

// A host stream over memory that can be told to misbehave the way a host stream may.
class FlakyStream final : public ComObject<IStream> {
public:
    // Each fault changes only the one method it names; None passes every call straight through to
    // inner_.
    enum Fault { None, SeekFails, ReadFails, ShortRead, WriteFails, ShortWrite };
    FlakyStream(std::vector<std::uint8_t> bytes, Fault fault) : inner_(std::move(bytes)), fault_(fault) {}

    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override {
        if (fault_ == ReadFails) return STG_E_READFAULT;
        // ShortRead asks the inner stream for one byte less, so the call succeeds but reports
        // fewer bytes than were asked for. The copy must treat that as a read error. The count > 0
        // check keeps a zero-length request from wrapping around.
        if (fault_ == ShortRead && count > 0) --count;
        return inner_.Read(buffer, count, read);
    }
    HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) override {
        if (fault_ == WriteFails) return STG_E_WRITEFAULT;
        if (fault_ == ShortWrite && count > 0) --count;
        return inner_.Write(buffer, count, written);
    }
    HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* pos) override {
        if (fault_ == SeekFails) return E_FAIL;
        return inner_.Seek(move, origin, pos);
    }
    HRESULT SetSize(std::uint64_t size) override { return inner_.SetSize(size); }
    const std::vector<std::uint8_t>& Bytes() const { return inner_.Bytes(); }

private:
    TMemoryIStream inner_;
    Fault fault_;
};

// The buffer holds 09 and is left at its end. The host stream sits at position 2, yet all four of
// its bytes arrive after the 09.
TEST(HostStream, CopiesTheWholeHostStreamFromItsStartToTheBufferPosition) {
    auto host = MakeCom<FlakyStream>(std::vector<std::uint8_t>{1, 2, 3, 4}, FlakyStream::None);
    host->Seek(2, STREAM_SEEK_SET, nullptr);  // a position left anywhere does not matter
    TMemoryStream buffer(std::vector<std::uint8_t>{9});
    buffer.Seek(0, SeekOrigin::End);
    CopyHostStreamToBuffer(*host, buffer);
    EXPECT_EQ(HexString(buffer.Bytes()), "09 01 02 03 04");
}

// With nothing to read, the ShortRead fault must not turn into an error, and the buffer stays
// empty.
TEST(HostStream, AnEmptyHostStreamGivesAnEmptyBuffer) {
    auto host = MakeCom<FlakyStream>(std::vector<std::uint8_t>{}, FlakyStream::ShortRead);
    TMemoryStream buffer;
    CopyHostStreamToBuffer(*host, buffer);
    EXPECT_EQ(buffer.Size(), 0);
}

// The host over {7, 7} sits at position 1, so the write replaces the second 7 and grows the
// stream. The buffer is positioned at its end, yet all three of its bytes are written.
TEST(HostStream, CopiesTheWholeBufferInOneWriteAtTheHostPosition) {
    auto host = MakeCom<FlakyStream>(std::vector<std::uint8_t>{7, 7}, FlakyStream::None);
    host->Seek(1, STREAM_SEEK_SET, nullptr);
    TMemoryStream buffer(std::vector<std::uint8_t>{1, 2, 3});
    buffer.Seek(0, SeekOrigin::End);
    CopyBufferToHostStream(buffer, *host);
    EXPECT_EQ(HexString(host->Bytes()), "07 01 02 03");
}

// A short read or short write raises the same text as an outright failure, so callers cannot tell
// the two apart by message.
TEST(HostStream, FailuresRaiseTheirExactTexts) {
    struct Case {
        FlakyStream::Fault fault;
        bool toHost;
        const char* text;
    } cases[] = {
        {FlakyStream::SeekFails, false, "Ошибка при установке позиции в OLE-потоке"},
        {FlakyStream::ReadFails, false, "Ошибка при чтении из OLE-потока"},
        {FlakyStream::ShortRead, false, "Ошибка при чтении из OLE-потока"},
        {FlakyStream::WriteFails, true, "Ошибка при записи в OLE-поток"},
        {FlakyStream::ShortWrite, true, "Ошибка при записи в OLE-поток"},
    };
    for (const auto& c : cases) {
        auto host = MakeCom<FlakyStream>(std::vector<std::uint8_t>{1, 2, 3}, c.fault);
        TMemoryStream buffer(std::vector<std::uint8_t>{4, 5});
        try {
            if (c.toHost)
                CopyBufferToHostStream(buffer, *host);
            else
                CopyHostStreamToBuffer(*host, buffer);
            // Reached only when the copy returned without throwing for a faulty stream.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

}  // namespace
}  // namespace ts
