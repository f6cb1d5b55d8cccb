#include "tests/addon/test_host.h"

#include <cstring>

namespace ts::test {

void TestHost::Serve(std::vector<std::uint8_t> image) {
    Image = std::move(image);
    ReadResult = S_OK;
}

// Reads the count without changing it: the AddRef is balanced by the Release whose result is
// returned.
std::uint32_t TestHost::RefCount() {
    AddRef();
    return Release();
}

HRESULT TestHost::QueryInterface(const GUID& id, void** object) {
    // Clears the out pointer before anything else, so a refused interface (GUID_NULL by default)
    // leaves null behind.
    if (object) *object = nullptr;
    if (id == Missing) return E_NOINTERFACE;
    return ComObject::QueryInterface(id, object);
}

HRESULT TestHost::GetMainWindow(WindowHandle& window) {
    window = nullptr;  // a command-line host has no windows
    return S_OK;
}

HRESULT TestHost::GetApplicationWindow(WindowHandle& window) {
    window = nullptr;
    return S_OK;
}

HRESULT TestHost::ReportError(const TGvShortName& source, const TGvShortName& text) {
    Reports.push_back({source.Str(), text.Str()});
    return S_OK;
}

HRESULT TestHost::GetLastError(TGvShortName& source, TGvShortName& text) {
    source.Assign(LastErrorSource);
    text.Assign(LastErrorText);
    return S_OK;
}

HRESULT TestHost::ReadStream(const TGvShortName& name, IStream* dest) {
    // Recorded even when the read then fails, so tests see each attempt.
    StreamNamesRead.emplace_back(name.Bytes());
    if (ReadResult == S_OK) {
        std::uint32_t written = 0;
        // Only S_OK copies Image; neither the written count nor Write's own result is checked.
        dest->Write(Image.data(), static_cast<std::uint32_t>(Image.size()), &written);
    }
    return ReadResult;
}

HRESULT TestHost::WriteStream(const TGvShortName&, IStream*) { return E_NOTIMPL; }
HRESULT TestHost::GetLayerTables(const TGvId&, IGvIDsList**) { return E_NOTIMPL; }
HRESULT TestHost::GetTableInfo(const TGvId&, TGvTableInfo&) { return E_NOTIMPL; }
HRESULT TestHost::GetMapInfo(const TGvId&, TGvMapInfo&) { return E_NOTIMPL; }
HRESULT TestHost::GetMapLayers(const TGvId&, IGvIDsList**) { return E_NOTIMPL; }
HRESULT TestHost::GetLayerInfo(const TGvId&, TGvLayerInfo&) { return E_NOTIMPL; }
HRESULT TestHost::GetMaps(IGvIDsList**) { return E_NOTIMPL; }

ComPtr<ITavraDb> TestHost::ActiveDb() {
    ++ActiveDbCalls;
    return Db;
}

HRESULT TestParams::GetCount(std::int32_t& count) {
    count = static_cast<std::int32_t>(items_.size());
    return S_OK;
}

HRESULT TestParams::GetItem(std::int32_t index, TGvShortName& item) {
    // Every index asked is recorded, out-of-range ones included, before the range check.
    Asked.push_back(index);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return E_INVALIDARG;
    item.Assign(items_[static_cast<std::size_t>(index)]);
    return S_OK;
}

HRESULT FailingStream::Write(const void*, std::uint32_t, std::uint32_t* written) {
    if (written) *written = 0;
    return STG_E_WRITEFAULT;
}

}  // namespace ts::test
