/*
 * Saves and loads the search data as a version word, the template list, the usage list and an
 * admin byte, in that order. Loading reads into the existing lists. On any exception it empties
 * both lists and reports the message and stop position instead of raising. Item ids are not
 * stored, so after a full load the usage links are bound to template item ids by name.
 */
#include "model/template_search_data.h"

#include "model/stream_io.h"

namespace ts {

void TTemplateSearchData::Assign(const TTemplateSearchData& source) {
    Templates.Assign(source.Templates);
    Usages.Assign(source.Usages);
    AdminOnly = source.AdminOnly;
}

void TTemplateSearchData::SaveToStream(TStream& stream) const {
    // A failed write of the version word is raised like any other: a stream without it would
    // be read back shifted by two bytes.
    stream.WriteValue<std::uint16_t>(FormatVersion);
    Templates.SaveToStream(stream);
    Usages.SaveToStream(stream);
    stream.WriteValue<std::uint8_t>(AdminOnly ? 1 : 0);
}

void TTemplateSearchData::LoadFromStream(TStream& stream) { LoadFromStreamReporting(stream); }

TLoadReport TTemplateSearchData::LoadFromStreamReporting(TStream& stream) {
    // FormatVersion is global. The version read from the stream lives there only during the load,
    // and the saved value is restored afterwards, so a load never changes what later saves write.
    const std::uint16_t saved = FormatVersion;
    TLoadReport report;
    try {
        // A short read of the version word is not an error; the bytes that came replace it.
        std::uint8_t version[2] = {static_cast<std::uint8_t>(FormatVersion),
                                   static_cast<std::uint8_t>(FormatVersion >> 8)};
        stream.Read(version, 2);
        // Little-endian: bytes 0x1C 0x01 give 284.
        FormatVersion = static_cast<std::uint16_t>(version[0] | (version[1] << 8));
        Templates.LoadFromStream(stream);
        Usages.LoadFromStream(stream);
        std::uint8_t admin = 0;
        const bool flagRead = stream.Read(&admin, 1) == 1;
        // A missing byte and a zero byte both give AdminOnly false, and only AdminFlagMissing
        // tells them apart.
        AdminOnly = flagRead && admin != 0;
        report.AdminFlagMissing = !flagRead;
        BindUsagesToTemplates();
    } catch (const std::exception& e) {
        // Both lists are cleared even when the error came from the usages, so a failed load never
        // leaves templates without their usages. AdminOnly keeps its earlier value.
        Templates.Clear();
        Usages.Clear();
        report.Ok = false;
        report.Error = e.what();
    } catch (...) {
        Templates.Clear();
        Usages.Clear();
        report.Ok = false;
        report.Error = "unknown error";
    }
    report.Position = stream.Position();
    FormatVersion = saved;
    return report;
}

void TTemplateSearchData::BindUsagesToTemplates() {
    for (int u = 0; u < Usages.Count(); ++u) {
        TTemplateUsage& usage = Usages.Items(u);
        // A usage whose template name matches no template is skipped, and its links keep their
        // ItemId, which is 0 for links just read.
        const TSearchTemplate* t = Templates.FindByName(usage.TemplateName);
        if (!t) continue;
        for (int l = 0; l < usage.Count(); ++l) {
            TTemplateFieldLink& link = usage.Items(l);
            const int index = t->IndexOfName(link.ItemName);
            // A link whose name matches no item keeps its current ItemId.
            if (index >= 0) link.ItemId = t->Items(index).Id;
        }
    }
}

bool SameStoredImage(const TTemplateSearchData& a, const TTemplateSearchData& b) {
    return CompareViaStream(&TTemplateSearchData::SaveToStream, a,
                            &TTemplateSearchData::SaveToStream, b) == 0;
}

}  // namespace ts
