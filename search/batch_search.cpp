/*
 * Runs a search template without the dialogs. The constructor fixes the template by name and gives
 * each of its items an empty value list; SetValue fills those lists; Explain, Run, Count and
 * SkippedUsages then work on the template's usages with those values. Lookup tables read along the
 * way are kept in lookupCache_ and passed to every later step. Each step that needs the database
 * asks the application for the active one again and raises when it is closed.
 */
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

}  // namespace

TBatchSearch::TBatchSearch(ComPtr<ITavraApplication> app, const TTemplateSearchData& data,
                           const std::string& templateName)
    : app_(std::move(app)), data_(data), template_(FindTemplate(data, templateName)) {
    // One value list per template item, so an item's index is also its index in values_.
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
        // The loop both picks the first item whose name matches ignoring case and gathers the
        // searchable names for the error text.
        if (index < 0 && SameText(item.Name, field)) index = i;
    }
    if (index < 0)
        throw EError("В шаблоне «" + template_.Name + "» нет поля «" + field +
                     "». Поля для поиска: " + (searchable.empty() ? "нет" : searchable));
    const TTemplateItem& item = template_.Items(index);
    if (!item.Searchable)
        throw EError("Поле «" + item.Name + "» шаблона «" + template_.Name +
                     "» не участвует в поиске");
    // A field given again adds a value rather than replacing one: several values of a field are
    // a search for any of them, as the codes of one lookup name are.
    TValueList& list = *values_[static_cast<std::size_t>(index)];
    if (!item.HasLookup()) {
        list.Values.push_back(TypedValue(value));
        return;
    }
    TLookupEntries entries;
    // Database() raises here when no database is open, but only for fields with a lookup.
    entries.SetLookupTable(lookupCache_.GetTable(*Database(), item));
    TValueList codes;
    // The entry named by the value is turned into its codes, and all of them are appended to the
    // field's list.
    entries.GetCodes(entries.EntryNamed(value, item), codes);
    list.Values.insert(list.Values.end(), codes.Values.begin(), codes.Values.end());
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
        // Each usage gets criteria built from the values set so far; every table they involve
        // becomes one line of layer, table ID, field list and condition.
        TUsageCriteria criteria(db, *usage, template_, values_, lookupCache_);
        for (const auto& table : criteria.Tables())
            queries.push_back({usage->LayerId, table->TableId(), table->FieldList(template_, *usage),
                               table->Condition()});
    }
    return queries;
}

void TBatchSearch::Run(TMapObjectLinkList& results) {
    // RunTemplateSearch receives all of the project's usages, not the list Usages() picks for the
    // active map.
    RunTemplateSearch(*app_, template_, data_.Usages, values_, lookupCache_, results);
}

int TBatchSearch::Count() {
    ComPtr<ITavraDb> db = Database();
    TMapObjectLinkList results;
    results.SetSorted(true);
    for (TTemplateUsage* usage : Usages()) {
        TUsageCriteria criteria(db, *usage, template_, values_, lookupCache_);
        criteria.SetDisplayRows(false);
        // Results of all usages gather in one list, and the count is taken from that list rather
        // than summed per usage.
        criteria.Search(results);
    }
    return results.Count();
}

std::vector<std::string> TBatchSearch::SkippedUsages() {
    ComPtr<ITavraDb> db = Database();
    std::vector<std::string> lines;
    // Walks every usage in the project rather than Usages(); a usage of this template yields a
    // line only when it has no layer or its layer is not in the database.
    for (int i = 0; i < data_.Usages.Count(); ++i) {
        const TTemplateUsage& usage = data_.Usages.Items(i);
        // Template names are compared exactly here, unlike SetValue's case-blind match of field
        // names.
        if (usage.TemplateName != template_.Name) continue;
        const std::string prefix = "Пропущено применение шаблона «" + template_.Name + "»";
        if (usage.LayerId.empty())
            lines.push_back(prefix + ": слой не выбран");
        else if (!db->LayerExists(usage.LayerId))
            lines.push_back(prefix + " к слою «" + usage.LayerId + "»: слоя нет в проекте");
    }
    return lines;
}

std::vector<std::string> TBatchSearch::Captions() const {
    std::vector<std::string> captions;
    // Item names in template order, so each caption lines up with the value list of the same
    // index.
    for (int i = 0; i < template_.Count(); ++i) captions.push_back(template_.Items(i).Name);
    return captions;
}

}  // namespace ts
