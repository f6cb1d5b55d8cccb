/*
 * Fills a search data container with a fixed sample: three templates of named items, some with
 * lookup tables, some not searchable, two with icons drawn from a pixel function, then four usages
 * that bind template items to tables and fields on layers. AddUsage creates each usage from its
 * template and adds it to the container; Link then finds the link by the item's id and sets its
 * table, field, options and partial mode. Link dereferences what it finds, so every name it is
 * given must be an item of the template and have a link in the usage.
 */
#include "demo/sample_search_data.h"

#include "platform/bitmap.h"

namespace ts::demo {
namespace {


// Draws a 16 × 15 bitmap by calling pixel for each position and loads it from the encoded bytes.
std::unique_ptr<TBitmap> Icon(std::uint32_t (*pixel)(int, int)) {
    auto icon = std::make_unique<TBitmap>();
    icon->LoadFromBytes(MakeBmp24(16, 15, pixel));
    return icon;
}

// options and mode default to 0 for plain links, which match the whole value.
void Link(TTemplateUsage& usage, const TSearchTemplate& t, const char* item, const char* table,
          const char* field, std::uint16_t options = 0, std::uint8_t mode = 0) {
    TTemplateFieldLink& link = *usage.FindLinkById(t.Items(t.IndexOfName(item)).Id);
    link.LinkTable = table;
    link.LinkField = field;
    link.Options = options;
    link.PartialMode = mode;
}

TTemplateUsage& AddUsage(TTemplateSearchData& data, const TSearchTemplate& t, const char* layer) {
    auto usage = std::make_unique<TTemplateUsage>();
    usage->InitFromTemplate(t);
    usage->LayerId = layer;
    return *data.Usages.Add(std::move(usage));
}

}  // namespace

void FillSampleSearchData(TTemplateSearchData& data) {
    // Both lists are cleared first, so filling a container that already holds data replaces it
    // rather than adding to it.
    data.Templates.Clear();
    data.Usages.Clear();
    data.AdminOnly = true;

    auto addresses = std::make_unique<TSearchTemplate>();
    addresses->Name = "Адреса";
    addresses->ShortCut = 0x4000 | 'A';
    addresses->MenuPath = "С&ервис\\&Поиск по шаблону\\&Адреса";
    addresses->ToolbarName = "Поиск по шаблону";
    // Neighbouring pixels alternate between two colours, a checkerboard.
    addresses->Icon = Icon([](int x, int y) -> std::uint32_t { return (x + y) % 2 ? 0x2060C0 : 0xFFFFFF; });
    addresses->AddItem("Улица", true, "streets", "code", "name");
    addresses->AddItem("Дом");
    addresses->AddItem("Корпус", false);
    TSearchTemplate& a = *data.Templates.Add(std::move(addresses));

    auto buildings = std::make_unique<TSearchTemplate>();
    buildings->Name = "Здания";
    buildings->MenuPath = "Поиск";
    buildings->AddItem("Тип здания", true, "building_types", "type_code", "type_name");
    buildings->AddItem("Этажность");
    buildings->AddItem("Материал стен");
    buildings->AddItem("Примечание", false);
    TSearchTemplate& b = *data.Templates.Add(std::move(buildings));

    auto parcels = std::make_unique<TSearchTemplate>();
    parcels->Name = "Участки «Город»";
    parcels->ShortCut = 0x8000 | 0x2000 | 'P';
    parcels->MenuPath = "С&ервис\\&Поиск по шаблону\\Участки";
    parcels->ToolbarName = "Кадастр";
    // The left half, x below 8, takes one colour and the right half the other.
    parcels->Icon = Icon([](int x, int) -> std::uint32_t { return x < 8 ? 0x30A040 : 0xE0E040; });
    parcels->AddItem("Кадастровый номер");
    parcels->AddItem("Владелец");
    parcels->AddItem("Площадь, кв. м", false);
    TSearchTemplate& p = *data.Templates.Add(std::move(parcels));

    TTemplateUsage& u1 = AddUsage(data, a, "BUILDINGS");
    Link(u1, a, "Улица", "BLD_ADDR", "STREET_CODE");
    Link(u1, a, "Дом", "BLD_ADDR", "HOUSE", loCaseInsensitive | loPartialValue, pmValueStart);
    Link(u1, a, "Корпус", "BLD_ADDR", "BLOCK");

    // Template b is bound to two layers, BUILDINGS and PARCEL_BLD, and BUILDINGS also carries
    // template a.
    TTemplateUsage& u2 = AddUsage(data, b, "BUILDINGS");
    Link(u2, b, "Тип здания", "BLD_MAIN", "TYPE_CODE");
    Link(u2, b, "Этажность", "BLD_MAIN", "FLOORS", loPartialValue | loCastRequired, pmAnywhere);
    // A table and field with Cyrillic names, alongside the ASCII ones.
    Link(u2, b, "Материал стен", "Здания_тех", "МАТЕРИАЛ", loCaseInsensitive | loPartialValue,
         pmWordStart);

    TTemplateUsage& u3 = AddUsage(data, b, "PARCEL_BLD");
    Link(u3, b, "Тип здания", "PB_MAIN", "KIND");

    TTemplateUsage& u4 = AddUsage(data, p, "PARCELS");
    Link(u4, p, "Кадастровый номер", "PRC_MAIN", "CAD_NUM", loPartialValue, pmValueStart);
    Link(u4, p, "Владелец", "PRC_OWNER", "OWNER_NAME", loCaseInsensitive | loPartialValue,
         pmWordStart);
    Link(u4, p, "Площадь, кв. м", "PRC_MAIN", "AREA");
}

}  // namespace ts::demo
