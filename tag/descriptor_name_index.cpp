#include "tag/descriptor_name_index.h"

#include <cstdint>
#include <vector>

namespace {

// For every 16-bit code, 1 + the table position of its first row, or 0 for none: a lookup is one
// read where the plain scan compared up to 290 rows (and an unknown code costs four of them).
// 128 KiB, built once on first use.
class NameIndex {
  public:
    NameIndex() : rowByCode_(0x10000, 0) {
        int position = 0;
        for (const DescriptorNameRow* row = DescriptorNameTable;
             row->name[0] != '\0' && position < kDescriptorNameRows; ++row, ++position) {
            // Filled in table order and never overwritten: the first row of a code wins.
            if (rowByCode_[row->code] == 0) {
                rowByCode_[row->code] = static_cast<std::uint16_t>(position + 1);
            }
        }
    }

    const DescriptorNameRow* Find(unsigned code) const {
        if (code >= rowByCode_.size() || rowByCode_[code] == 0) {
            return nullptr;
        }
        return &DescriptorNameTable[rowByCode_[code] - 1];
    }

  private:
    std::vector<std::uint16_t> rowByCode_;
};

} // namespace

const DescriptorNameRow* FindDescriptorNameRow(unsigned code) {
    static const NameIndex index;
    return index.Find(code);
}
