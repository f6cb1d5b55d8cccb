#pragma once
// The module's COM server: the class factories it serves and the counts of live objects and
// server locks that decide whether the host may unload the module.

#include <string>
#include <vector>

#include "platform/guid.h"

namespace ts {

class TGvAddonFactory;

class TComServer {
public:
    TComServer() = default;
    TComServer(const TComServer&) = delete;
    TComServer& operator=(const TComServer&) = delete;
    // Releases the server's references to its factories.
    ~TComServer();

    void CountObject(bool created);
    void CountLock(bool lock);
    int ObjectCount() const { return objects_; }
    int LockCount() const { return locks_; }

    // The server holds a reference to each registered factory until it is destroyed.
    void AddFactory(TGvAddonFactory& factory);
    void RemoveFactory(TGvAddonFactory& factory);
    TGvAddonFactory* FindFactory(const GUID& classId) const;

    // Writes or removes the registry keys of every factory.
    void UpdateRegistry(bool registering);

private:
    std::vector<TGvAddonFactory*> factories_;
    int objects_ = 0;
    int locks_ = 0;
};

// The server exists from the first factory's registration until ShutDownComServer.
TComServer* ComServerIfExists();
TComServer& ComServer();
void ShutDownComServer();

// Absolute path of the loaded module file (the library that contains this code).
std::string ModuleFileName();

}  // namespace ts
