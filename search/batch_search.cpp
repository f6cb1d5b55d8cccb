#include "search/batch_search.h"

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"
#include "search/lookup_entries.h"
#include "search/template_search_run.h"
#include "search/usage_criteria.h"

namespace ts {
namespace {

const TSearchTemplate& FindTemplate(const TTemplateSearchData& data, const std::string& name) {
    if (const TSearchTemplate* t = data.Templates.FindByName(name)) return *t;
    std::string names;
    for (int i = 0; i < data.Templates.Count(); ++i)
        names += (i ? ", " : "") + std::string("«") + data.Templates.Items(i).Name + "»";
    throw EError("Нет шаблона «" + name + "». Шаблоны проекта: " + (names.empty() ? "нет" : names));
}

constexpr int kSuggestions = 5;

}  // namespace

TBatchSearch::TBatchSearch(ComPtr<ITavraApplication> app, const TTemplateSearchData& data,
                           const std::string& templateName)
    : app_(std::move(app)), data_(data), template_(FindTemplate(data, templateName)) {
    for (int i = 0; i < template_.Count(); ++i) values_.push_back(std::make_unique<TValueList>());
}

ComPtr<ITavraDb> TBatchSearch::Database() {
    ComPtr<ITavraDb> db = app_->ActiveDb();
    if (!db) throw EError("База данных закрыта");
    return db;
}

void TBatchSearch::SetValue(const std::string& field, const std::string& value) {
    int index = -1;
    std::string searchable;
    for (int i = 0; i < template_.Count(); ++i) {
        const TTemplateItem& item = template_.Items(i);
        if (item.Searchable) searchable += (searchable.empty() ? "" : ", ") + item.Name;
        if (index < 0 && SameText(item.Name, field)) index = i;
    }
    if (index < 0)
        throw EError("В шаблоне «" + template_.Name + "» нет поля «" + field +
                     "». Поля для поиска: " + (searchable.empty() ? "нет" : searchable));
    const TTemplateItem& item = template_.Items(index);
    if (!item.Searchable)
        throw EError("Поле «" + item.Name + "» шаблона «" + template_.Name +
                     "» не участвует в поиске");
    TValueList& list = *values_[static_cast<std::size_t>(index)];
    if (!item.HasLookup()) {
        list.Values = {value == kEmptyText ? std::string(kNullToken) : value};
        return;
    }
    TLookupEntries entries;
    entries.SetLookupTable(lookupCache_.GetTable(*Database(), item));
    for (int e = 0; e < entries.Count(); ++e) {
        if (SameText(entries.Entry(e).Name, value)) {
            entries.GetCodes(e, list);
            return;
        }
    }
    const std::string prefix = UpperCase(value);
    std::string similar;
    int found = 0;
    for (int e = 0; e < entries.Count() && found < kSuggestions; ++e) {
        const TLookupEntry& entry = entries.Entry(e);
        if (entry.IsEmptyEntry || !OccursAtWordStart(entry.UpperName, prefix)) continue;
        similar += (found++ ? ", " : "") + std::string("«") + entry.Name + "»";
    }
    throw EError("В справочнике " + item.LookupTable + " поля «" + item.Name + "» нет значения «" +
                 value + "»" + (similar.empty() ? "" : ". Похожие: " + similar));
}

std::vector<TTemplateUsage*> TBatchSearch::Usages() {
    std::vector<TTemplateUsage*> usages;
    ComPtr<ITavraMap> map = app_->ActiveMap();
    data_.Usages.GetUsagesOfTemplate(template_.Name, map.Get(), usages);
    return usages;
}

std::vector<TTableQuery> TBatchSearch::Explain() {
    ComPtr<ITavraDb> db = Database();
    std::vector<TTableQuery> queries;
    for (TTemplateUsage* usage : Usages()) {
        TUsageCriteria criteria(db, *usage, template_, values_, lookupCache_);
        for (const auto& table : criteria.Tables())
            queries.push_back({usage->LayerId, table->TableId(), table->FieldList(template_, *usage),
                               table->Condition()});
    }
    return queries;
}

void TBatchSearch::Run(TMapObjectLinkList& results) {
    RunTemplateSearch(*app_, template_, data_.Usages, values_, lookupCache_, results);
}

std::vector<std::string> TBatchSearch::Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < template_.Count(); ++i) captions.push_back(template_.Items(i).Name);
    return captions;
}

}  // namespace ts
