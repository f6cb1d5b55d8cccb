#include "addon/com_server.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "addon/gv_addon_factory.h"
#include "platform/errors.h"

namespace ts {
namespace {

TComServer* server = nullptr;

}  // namespace

TComServer::~TComServer() {
    // Releasing may destroy a factory and with it its add-on; neither reaches back here, as the
    // server is no longer published.
    for (auto* factory : std::exchange(factories_, {})) factory->Release();
}

void TComServer::CountObject(bool created) { objects_ += created ? 1 : -1; }

void TComServer::CountLock(bool lock) {
    // An unlock without a lock would keep the module loaded for good; it is ignored instead.
    if (lock || locks_ > 0) locks_ += lock ? 1 : -1;
}

void TComServer::AddFactory(TGvAddonFactory& factory) {
    factory.AddRef();
    factories_.push_back(&factory);
}

void TComServer::RemoveFactory(TGvAddonFactory& factory) {
    const auto it = std::find(factories_.begin(), factories_.end(), &factory);
    if (it == factories_.end()) return;
    factories_.erase(it);
    factory.Release();
}

TGvAddonFactory* TComServer::FindFactory(const GUID& classId) const {
    for (auto* factory : factories_)
        if (factory->ClassId() == classId) return factory;
    return nullptr;
}

void TComServer::UpdateRegistry(bool registering) {
    for (const auto* factory : factories_) factory->UpdateRegistry(registering);
}

TComServer* ComServerIfExists() { return server; }

TComServer& ComServer() {
    if (!server) server = new TComServer();
    return *server;
}

void ShutDownComServer() { delete std::exchange(server, nullptr); }

std::string ModuleFileName() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) || !info.dli_fname)
        throw EError("Cannot find the module's file name");
    // dlopen keeps the path it was given, which may be relative to the current folder.
    return std::filesystem::absolute(info.dli_fname).lexically_normal().string();
}

}  // namespace ts
