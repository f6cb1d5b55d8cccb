#include "host/project/tavra_sem_table.h"

#include "host/project/tavra_table.h"

namespace tavra {

ts::ComPtr<ts::ITavraTable> TTavraSemTable::Table() {
    // Fetches the project before building the table object, which is named from the stored record.
    session_->ProjectOf(generation_);
    return ts::MakeCom<TTavraTable>(session_, generation_, record_.TableName);
}

}  // namespace tavra
