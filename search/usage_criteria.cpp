#include "search/usage_criteria.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"
#include "search/item_links.h"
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
      layerId_(usage.LayerId), itemLinks_(ItemLinks(t, usage)) {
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
        // The first item this link serves; a link that serves none is not searched.
        const auto served = std::find(itemLinks_.begin(), itemLinks_.end(), &link);
        if (served == itemLinks_.end() || link.LinkTable.empty()) continue;
        const int itemIndex = static_cast<int>(served - itemLinks_.begin());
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

ComPtr<ITavraCursor> TUsageCriteria::OpenQuery(const TTableCriteria& table,
                                               std::vector<Column>& columns) {
    ComPtr<ITavraCursor> cursor =
        table.Table()->Table()->Select(table.FieldList(template_, usage_), table.Condition(), {});
    // Where each item's text comes from is the same for every row: worked out once.
    columns.assign(static_cast<std::size_t>(template_.Count()), Column{});
    for (int i = 0; i < template_.Count(); ++i) {
        const TTemplateItem& item = template_.Items(i);
        const TTemplateFieldLink* link = itemLinks_[static_cast<std::size_t>(i)];
        if (!link || link->LinkTable != table.TableId()) continue;
        Column& c = columns[static_cast<std::size_t>(i)];
        c.position = cursor->FieldIndex(link->LinkField);
        // Not loaded yet: a query that finds no row must not fail on a missing lookup table.
        if (item.HasLookup()) c.lookupItem = &item;
    }
    return cursor;
}

const TLookupTableCache& TUsageCriteria::LookupOf(const Column& column) {
    if (!column.lookup) column.lookup = &lookupCache_.GetTable(*db_, *column.lookupItem);
    return *column.lookup;
}

void TUsageCriteria::CheckRow(ITavraCursor& cursor, const std::vector<Column>& columns) {
    for (const Column& c : columns) {
        if (c.position < 0) continue;
        const TVariant value = cursor.Value(c.position);
        if (!HasText(value)) KeyText(value);  // raises the error naming the kind
        if (c.lookupItem) LookupOf(c);        // as reading the row would load it
    }
}

TRow TUsageCriteria::ReadRow(ITavraCursor& cursor, const std::vector<Column>& columns) {
    if (!displayRows_) {
        CheckRow(cursor, columns);
        return {};
    }
    TRow row;
    row.reserve(columns.size());
    for (const Column& c : columns) {
        if (c.position < 0) {
            row.emplace_back(kNoDataText);
            continue;
        }
        const TVariant value = cursor.Value(c.position);
        if (c.lookupItem)
            row.push_back(LookupOf(c).NameOfCode(KeyText(value)));
        else if (value.IsNull())
            row.emplace_back(kEmptyText);
        else
            row.push_back(DisplayText(value));
    }
    return row;
}

void TUsageCriteria::ReadTable(const TTableCriteria& table, TMapObjectLinkList& work) {
    work.Clear();
    work.SetSorted(false);
    try {
        std::vector<Column> columns;
        ComPtr<ITavraCursor> cursor = OpenQuery(table, columns);
        for (; !cursor->Eof(); cursor->Next()) {
            TRow row = ReadRow(*cursor, columns);
            work.Add(cursor->Text(0), std::move(row));
        }
    } catch (...) {
        work.SetSorted(true);
        throw;
    }
    work.SetSorted(true);
}

void TUsageCriteria::MergeTable(const TTableCriteria& table, TMapObjectLinkList& accumulator,
                                bool intersect) {
    std::size_t hint = 0;
    std::vector<bool> found(static_cast<std::size_t>(accumulator.Count()), false);
    std::vector<Column> columns;
    ComPtr<ITavraCursor> cursor = OpenQuery(table, columns);
    for (; !cursor->Eof(); cursor->Next()) {
        const int a = accumulator.IndexOfFrom(cursor->Text(0), hint);
        if (a < 0) continue;
        found[static_cast<std::size_t>(a)] = true;
        if (!displayRows_) CheckRow(*cursor, columns);
        // Straight into the accumulator's row: only texts other than "< пусто >" and
        // "< нет данных >" replace what is there.
        TRowRef to = accumulator.Row(a);
        for (std::size_t j = 0; j < columns.size() && j < to.size(); ++j) {
            const Column& c = columns[j];
            if (c.position < 0) continue;
            const TVariant value = cursor->Value(c.position);
            if (!c.lookupItem && value.IsNull()) continue;  // "< пусто >"
            std::string text =
                c.lookupItem ? LookupOf(c).NameOfCode(KeyText(value)) : DisplayText(value);
            // Compared as text: a stored value that reads "< пусто >" or "< нет данных >" is
            // kept out as well.
            if (text != kEmptyText && text != kNoDataText) to[j] = std::move(text);
        }
    }
    // Repeated IDs in the accumulator share the first one's mark.
    if (intersect) accumulator.KeepIf([&](int i, int firstOfId) {
        return found[static_cast<std::size_t>(firstOfId < 0 ? i : firstOfId)];
    });
}

void TUsageCriteria::ListLayerObjects(TMapObjectLinkList& accumulator) {
    const TRow empty(displayRows_ ? static_cast<std::size_t>(template_.Count()) : 0, kNoDataText);
    ComPtr<ITavraObjectEnum> objects = db_->MapObjects()->LayerObjects(layerId_);
    for (; !objects->Eof(); objects->Next()) accumulator.Add(objects->ID(), empty);
}

void TUsageCriteria::Search(TMapObjectLinkList& results) {
    if (tables_.empty()) return;
    TMapObjectLinkList accumulator, work;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const TTableCriteria& table = *tables_[i];
        if (i == 0 && (table.Kind() == 0 || table.HasValues())) {
            ReadTable(table, work);
            accumulator.TakeFrom(std::move(work));
            accumulator.SetSorted(true);
        } else if (i == 0) {
            // Every object of the layer; sorting first changes nothing in the merge (it adds
            // and removes no entry) but lets each row find its object quickly.
            ListLayerObjects(accumulator);
            accumulator.SetSorted(true);
            MergeTable(table, accumulator, false);
        } else {
            MergeTable(table, accumulator, table.HasValues());
        }
    }
    results.AddNewFrom(std::move(accumulator));
}

}  // namespace ts
