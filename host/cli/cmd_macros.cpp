// tavra macros: loads the registered add-ons into a host session over a project, connects them
// and prints every macro record they publish, one per line. Anything an add-on reported, and
// search data the add-on could not read, make the exit status 1.

#include <iostream>

#include "host/addons/addon_loader.h"
#include "host/cli/commands.h"
#include "host/project/host_session.h"
#include "platform/errors.h"

namespace tavra::cli {

int CmdMacros(const Args& args) {
    if (args.size() != 1) {
        std::cerr << "usage: tavra macros PROJECT\n";
        return kUsage;
    }
    ts::ComPtr<THostSession> session = THostSession::Create();
    session->SetErrorSink([](const TReportedError& e) {
        std::cerr << e.Source << ": " << e.Text << "\n";
    });
    session->OpenProject(args[0]);
    std::vector<std::string> problems;
    if (std::string damage = SearchDataDamage(session->Project()); !damage.empty())
        problems.push_back(std::move(damage));

    TAddOnLoader loader;
    TAddOnLoader::TLoadResult loaded = loader.LoadActive();
    problems.insert(problems.end(), loaded.Errors.begin(), loaded.Errors.end());
    if (loaded.AddOns.empty() && loaded.Errors.empty())
        throw ts::EError("No add-on is registered; register one with: tavra register MODULE");
    for (const std::string& p : TAddOnLoader::ConnectAll(loaded.AddOns, session.Get()))
        problems.push_back(p);

    for (const auto& addOn : loaded.AddOns) {
        if (!addOn->Connected()) continue;
        ts::ComPtr<ts::IGvMacroAttrsList> list;
        if (ts::Failed(addOn->AddOn().GetMacros(list.Put())) || !list) {
            problems.push_back(addOn->Info().Description.Str() + ": GetMacros failed");
            continue;
        }
        std::int32_t count = 0;
        list->GetCount(count);
        for (std::int32_t i = 0; i < count; ++i) {
            ts::TGvMacroAttrs m;
            if (ts::Failed(list->GetItem(i, m))) continue;
            std::cout << m.Id << "\t" << m.Name.Str() << "\t" << m.Caption.Str() << "\t"
                      << m.MenuPath.Str() << "\t" << m.ShortCut << "\t" << m.ToolbarName.Str()
                      << "\t" << m.GroupName.Str() << "\t" << m.BitmapId << "\n";
        }
    }
    for (const std::string& p : TAddOnLoader::DisconnectAll(loaded.AddOns)) problems.push_back(p);
    for (const std::string& p : problems) std::cerr << p << "\n";
    // What the add-ons reported went to stderr as it came; it is an error all the same.
    return problems.empty() && session->ReportedErrors().empty() ? kOk : kError;
}

}  // namespace tavra::cli
