#pragma once
// Texts shared by the engine and the windows.

namespace ts {

// An empty (NULL) value; typed into an edit box it asks for NULL.
inline constexpr char kEmptyText[] = "< пусто >";
// The field is not bound for the table a row came from.
inline constexpr char kNoDataText[] = "< нет данных >";
// What the engine searches for when the user asks for NULL.
inline constexpr char kNullToken[] = "{{null}}";

}  // namespace ts
