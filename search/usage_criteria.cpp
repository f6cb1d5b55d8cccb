#include "search/usage_criteria.h"

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"
#include "search/variant_text.h"

namespace ts {
namespace {

constexpr char kUnit[] = "TemplateSearch";

int DataTypeOf(ITavraSemTable& table, const std::string& field) {
    ComPtr<ITavraTable> t = table.Table();
    for (const TavraFieldDef& def : t->Fields())
        if (SameText(def.Name, field)) return def.DataType;
    throw EError("Поле \"" + field + "\" не найдено в таблице " + t->Name());
}

}  // namespace

TUsageCriteria::TUsageCriteria(ComPtr<ITavraDb> db, const TTemplateUsage& usage,
                               const TSearchTemplate& t, const TValueLists& valueLists,
                               TLookupCache& lookupCache)
    : db_(std::move(db)), usage_(usage), template_(t), lookupCache_(lookupCache),
      layerId_(usage.LayerId) {
    TS_ASSERT(db_ != nullptr, kUnit);
    try {
        Build(valueLists);
    } catch (const std::exception& e) {
        tables_.clear();
        throw EError(std::string(e.what()) + "\r\nШаблон: " + template_.Name + "\r\nДля слоя: " +
                     LayerText());
    }
}

void TUsageCriteria::Build(const TValueLists& valueLists) {
    for (int i = 0; i < usage_.Count(); ++i) {
        const TTemplateFieldLink& link = usage_.Items(i);
        const int itemIndex = template_.IndexOfName(link.ItemName);
        if (itemIndex < 0 || link.LinkTable.empty()) continue;
        const TTemplateItem& item = template_.Items(itemIndex);
        if (!db_->SemTableExists(link.LinkTable))
            throw EError("Не найдена семантическая таблица.\n\rШаблон: " + template_.Name +
                         "\n\rПоле: " + link.ItemName);
        TTableCriteria& table = TableFor(link.LinkTable);
        int dataType;
        try {
            dataType = DataTypeOf(*table.Table(), link.LinkField);
        } catch (const std::exception& e) {
            throw EError(std::string(e.what()) + "\r\nПоле шаблона: " + item.Name);
        }
        auto field = std::make_unique<TFieldCriteria>(link.LinkField, link, IsCastableType(dataType),
                                                      item.HasLookup());
        if (static_cast<std::size_t>(itemIndex) < valueLists.size() && valueLists[static_cast<std::size_t>(itemIndex)])
            for (const std::string& v : valueLists[static_cast<std::size_t>(itemIndex)]->Values)
                field->AddValue(v);
        table.AddField(std::move(field));
    }
}

TTableCriteria& TUsageCriteria::TableFor(const std::string& tableId) {
    for (auto& t : tables_)
        if (SameText(t->TableId(), tableId)) return *t;
    auto table = std::make_unique<TTableCriteria>(db_->SemTable(tableId));
    if (table->Kind() == 0) {
        tables_.insert(tables_.begin(), std::move(table));
        return *tables_.front();
    }
    tables_.push_back(std::move(table));
    return *tables_.back();
}

std::string TUsageCriteria::LayerText() {
    try {
        if (db_ && db_->LayerExists(layerId_)) {
            ComPtr<ITavraLayer> layer = db_->Layer(layerId_);
            return "[" + layer->Map()->Name() + "] " + layer->Name();
        }
    } catch (const std::exception&) {
        // The layer text only decorates another error; that error matters more.
    }
    return "[не задан]";
}

void TUsageCriteria::ReadTable(const TTableCriteria& table, TMapObjectLinkList& work) {
    work.Clear();
    work.SetSorted(false);
    struct Column {
        int position = -1;  // -1: the item is not bound to this table
        TLookupTableCache* lookup = nullptr;
    };
    try {
        ComPtr<ITavraCursor> cursor = table.Table()->Table()->Select(
            table.FieldList(template_, usage_), table.Condition(), {});
        // Where each item's text comes from is the same for every row: worked out once.
        std::vector<Column> columns(static_cast<std::size_t>(template_.Count()));
        for (int i = 0; i < template_.Count(); ++i) {
            const TTemplateItem& item = template_.Items(i);
            const TTemplateFieldLink* link = usage_.FindLinkByName(item.Name);
            if (!link || link->LinkTable != table.TableId()) continue;
            Column& c = columns[static_cast<std::size_t>(i)];
            c.position = cursor->FieldIndex(link->LinkField);
            if (item.HasLookup()) c.lookup = &lookupCache_.GetTable(*db_, item);
        }
        for (; !cursor->Eof(); cursor->Next()) {
            TRow row;
            row.reserve(columns.size());
            for (const Column& c : columns) {
                if (c.position < 0) {
                    row.emplace_back(kNoDataText);
                    continue;
                }
                const TVariant value = cursor->Value(c.position);
                if (c.lookup)
                    row.push_back(c.lookup->NameOfCode(KeyText(value)));
                else if (value.IsNull())
                    row.emplace_back(kEmptyText);
                else
                    row.push_back(DisplayText(value));
            }
            work.Add(DisplayText(cursor->Value(0)), std::move(row));
        }
    } catch (...) {
        work.SetSorted(true);
        throw;
    }
    work.SetSorted(true);
}

void TUsageCriteria::ListLayerObjects(TMapObjectLinkList& accumulator) {
    const TRow empty(static_cast<std::size_t>(template_.Count()), kNoDataText);
    ComPtr<ITavraObjectEnum> objects = db_->MapObjects()->LayerObjects(layerId_);
    for (; !objects->Eof(); objects->Next()) accumulator.Add(objects->ID(), empty);
}

void TUsageCriteria::Search(TMapObjectLinkList& results) {
    if (tables_.empty()) return;
    TMapObjectLinkList accumulator, work;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const TTableCriteria& table = *tables_[i];
        ReadTable(table, work);
        if (i == 0) {
            if (table.Kind() == 0 || table.HasValues()) {
                accumulator.Assign(work);
            } else {
                ListLayerObjects(accumulator);
                // Sorting first changes nothing in the merge (it adds and removes no entry) but
                // makes each lookup a bisection.
                accumulator.SetSorted(true);
                accumulator.MergeRowsFrom(work);
            }
            accumulator.SetSorted(true);
        } else {
            accumulator.MergeRowsFrom(work);
            if (table.HasValues()) accumulator.KeepOnlyIdsIn(work);
        }
    }
    results.AddNewFrom(accumulator);
}

}  // namespace ts
