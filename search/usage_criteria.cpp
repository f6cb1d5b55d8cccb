#include "search/usage_criteria.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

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

bool IsTextValue(const TVariant& value) {
    const std::uint16_t t = value.Type();
    return t == varUString || t == varString || t == varOleStr;
}

constexpr std::size_t kRecent = 256;

// The bits that tell a number or date value from another of its kind; false for other kinds.
bool ValueBits(const TVariant& value, std::uint64_t& bits) {
    switch (value.Type()) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64: case varCurrency:
            bits = static_cast<std::uint64_t>(value.AsInt());
            return true;
        case varUInt64:
            bits = value.AsUInt();
            return true;
        case varSingle: case varDouble: case varDate: {
            const double d = value.AsFloat();
            std::memcpy(&bits, &d, sizeof bits);
            return true;
        }
        default:
            return false;
    }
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
    // The first item each link serves; a link that serves none is not searched.
    std::unordered_map<const TTemplateFieldLink*, int> served;
    for (std::size_t i = 0; i < itemLinks_.size(); ++i)
        if (itemLinks_[i]) served.emplace(itemLinks_[i], static_cast<int>(i));
    for (int i = 0; i < usage_.Count(); ++i) {
        const TTemplateFieldLink& link = usage_.Items(i);
        const auto it = served.find(&link);
        if (it == served.end() || link.LinkTable.empty()) continue;
        const int itemIndex = it->second;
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
        table.Table()->Table()->Select(table.FieldList(itemLinks_), table.Condition(), {});
    // Where each item's text comes from is the same for every row: worked out once.
    columns.clear();
    for (int i = 0; i < template_.Count(); ++i) {
        const TTemplateItem& item = template_.Items(i);
        const TTemplateFieldLink* link = itemLinks_[static_cast<std::size_t>(i)];
        if (!link || link->LinkTable != table.TableId()) continue;
        Column& c = columns.emplace_back();
        c.item = static_cast<std::size_t>(i);
        c.position = cursor->FieldIndex(link->LinkField);
        // Not loaded yet: a query that finds no row must not fail on a missing lookup table.
        if (item.HasLookup()) c.lookupItem = &item;
    }
    return cursor;
}

std::vector<std::size_t> TUsageCriteria::BoundItems() const {
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < itemLinks_.size(); ++i) {
        const TTemplateFieldLink* link = itemLinks_[i];
        if (link && std::any_of(tables_.begin(), tables_.end(), [&](const auto& table) {
                return table->TableId() == link->LinkTable;
            }))
            items.push_back(i);
    }
    return items;
}

TUsageCriteria::Column::Recent* TUsageCriteria::RecentOf(const Column& c, const TVariant& value,
                                                         std::uint64_t& bits) {
    if (!ValueBits(value, bits)) return nullptr;
    if (!c.recent) c.recent = std::make_shared<std::vector<Column::Recent>>(kRecent);
    return &(*c.recent)[(bits ^ (bits >> 29) ^ value.Type()) * 0x9E3779B97F4A7C15u >> 56];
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

void TUsageCriteria::ReadRow(ITavraCursor& cursor, const std::vector<Column>& columns,
                             std::string objectId, TMapObjectLinkList& work) {
    if (!displayRows_) {
        CheckRow(cursor, columns);
        work.Add(std::move(objectId), {});
        return;
    }
    const int i = work.AddEmptyRow(std::move(objectId), static_cast<std::size_t>(template_.Count()));
    if (i < 0) {
        CheckRow(cursor, columns);  // a sorted list that has the object already
        return;
    }
    try {
        for (const Column& c : columns) {
            if (c.position < 0) continue;  // stays "< нет данных >"
            const std::size_t j = c.item;
            const TVariant value = cursor.Value(c.position);
            std::uint64_t bits = 0;
            Column::Recent* recent = RecentOf(c, value, bits);
            if (recent && recent->type == value.Type() && recent->bits == bits) {
                work.SetStoredCell(i, j, recent->text);
                continue;
            }
            if (c.lookupItem)
                work.SetCell(i, j, LookupOf(c).NameOfCode(KeyText(value)));
            else if (value.IsNull())
                work.SetCell(i, j, kEmptyText);
            else if (IsTextValue(value))
                work.SetCell(i, j, value.AsText());  // its display text is itself
            else
                work.SetCell(i, j, DisplayText(value));
            if (recent) *recent = {value.Type(), bits, std::as_const(work).Row(i)[j]};
        }
    } catch (...) {
        work.Delete(i);  // the half-built row
        throw;
    }
}

void TUsageCriteria::ReadTable(const TTableCriteria& table, TMapObjectLinkList& work) {
    ReadTable(table, work, {}, {});
}

bool TUsageCriteria::KeptByAll(const std::string& objectId, const TNarrowing& narrowing,
                               std::vector<std::size_t>& hints) {
    hints.resize(narrowing.size());
    for (std::size_t n = 0; n < narrowing.size(); ++n)
        if (narrowing[n]->IndexOfFrom(objectId, hints[n]) < 0) return false;
    return true;
}

void TUsageCriteria::ReadTable(const TTableCriteria& table, TMapObjectLinkList& work,
                               const TNarrowing& narrowing, const std::vector<std::size_t>& store) {
    work.Clear();
    work.SetSorted(false);
    try {
        std::vector<Column> columns;
        std::vector<std::size_t> hints;
        ComPtr<ITavraCursor> cursor = OpenQuery(table, columns);
        if (displayRows_) {
            if (store.empty())
                for (const Column& c : columns) work.StoreColumn(c.item);
            for (const std::size_t j : store) work.StoreColumn(j);
        }
        for (; !cursor->Eof(); cursor->Next()) {
            std::string objectId = cursor->Text(0);
            if (KeptByAll(objectId, narrowing, hints))
                ReadRow(*cursor, columns, std::move(objectId), work);
        }
    } catch (...) {
        work.SetSorted(true);
        throw;
    }
    work.SetSorted(true);
}

void TUsageCriteria::MergeRows(const TMapObjectLinkList& work, TMapObjectLinkList& accumulator) {
    std::size_t hint = 0;
    for (int k = 0; k < work.Count(); ++k) {
        const int a = accumulator.IndexOfFrom(work.ObjectId(k), hint);
        if (a < 0) continue;
        const TRowView from = work.Row(k);
        TRowRef to = accumulator.Row(a);
        // Only the columns the table's rows have texts in: the others read "< нет данных >".
        for (const std::size_t j : work.StoredColumns())
            if (j < from.size() && j < to.size() && from[j] != kEmptyText &&
                from[j] != kNoDataText)
                to[j] = from[j];
    }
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
        const std::size_t cells = std::as_const(accumulator).Row(a).size();
        for (const Column& c : columns) {
            const std::size_t j = c.item;
            if (c.position < 0 || j >= cells) continue;
            const TVariant value = cursor->Value(c.position);
            if (!c.lookupItem && value.IsNull()) continue;  // "< пусто >"
            // Codes and numbers repeat down a column: their texts, made once, are reused.
            std::uint64_t bits = 0;
            Column::Recent* recent = RecentOf(c, value, bits);
            if (recent && recent->type == value.Type() && recent->bits == bits) {
                if (recent->text != kEmptyText && recent->text != kNoDataText)
                    accumulator.SetStoredCell(a, j, recent->text);
                continue;
            }
            std::string made;
            std::string_view text;
            if (c.lookupItem)
                text = made = LookupOf(c).NameOfCode(KeyText(value));
            else if (IsTextValue(value))
                text = value.AsText();
            else
                text = made = DisplayText(value);
            // Compared as text: a stored value that reads "< пусто >" or "< нет данных >" is
            // kept out as well.
            const bool kept = text != kEmptyText && text != kNoDataText;
            if (kept) accumulator.SetCell(a, j, text);
            if (recent)
                *recent = {value.Type(), bits,
                           kept ? std::as_const(accumulator).Row(a)[j]
                                : std::string_view(text == kEmptyText ? kEmptyText : kNoDataText)};
        }
    }
    // Repeated IDs in the accumulator share the first one's mark.
    if (intersect) accumulator.KeepIf([&](int i, int firstOfId) {
        return found[static_cast<std::size_t>(firstOfId < 0 ? i : firstOfId)];
    });
}

void TUsageCriteria::ListLayerObjects(TMapObjectLinkList& accumulator,
                                      const TNarrowing& narrowing) {
    const std::size_t cells = displayRows_ ? static_cast<std::size_t>(template_.Count()) : 0;
    std::vector<std::size_t> hints;
    ComPtr<ITavraObjectEnum> objects = db_->MapObjects()->LayerObjects(layerId_);
    for (; !objects->Eof(); objects->Next()) {
        std::string objectId = objects->ID();
        if (KeptByAll(objectId, narrowing, hints))
            accumulator.AddEmptyRow(std::move(objectId), cells);
    }
}

void TUsageCriteria::Search(TMapObjectLinkList& results) {
    if (tables_.empty()) return;
    // A first table without values only offers candidates, which the later tables with values
    // narrow. Those are read first, so that candidate rows are built only for the objects they
    // all keep: the same queries, merged by the same rules; only the order of work differs.
    std::vector<TMapObjectLinkList> narrowed(tables_.size());
    TNarrowing narrowing;
    if (!tables_[0]->HasValues())
        for (std::size_t i = 1; i < tables_.size(); ++i)
            if (tables_[i]->HasValues()) {
                ReadTable(*tables_[i], narrowed[i]);
                narrowing.push_back(&narrowed[i]);
            }
    // The accumulator's rows get room for every bound item at once, so that later tables'
    // texts go into place instead of growing each row.
    const std::vector<std::size_t> bound = BoundItems();
    TMapObjectLinkList accumulator;
    const TTableCriteria& first = *tables_[0];
    if (first.Kind() == 0 || first.HasValues()) {
        ReadTable(first, accumulator, narrowing, bound);
    } else {
        // Every object of the layer; sorting first changes nothing in the merge (it adds
        // and removes no entry) but lets each row find its object quickly.
        if (displayRows_)
            for (const std::size_t j : bound) accumulator.StoreColumn(j);
        ListLayerObjects(accumulator, narrowing);
        accumulator.SetSorted(true);
        MergeTable(first, accumulator, false);
    }
    for (std::size_t i = 1; i < tables_.size(); ++i) {
        const TTableCriteria& table = *tables_[i];
        if (!narrowing.empty() && table.HasValues()) {
            // Its objects are all that is left already: only its values are still to come.
            MergeRows(narrowed[i], accumulator);
            narrowed[i].Clear();
        } else {
            MergeTable(table, accumulator, table.HasValues());
        }
    }
    results.AddNewFrom(std::move(accumulator));
}

}  // namespace ts
