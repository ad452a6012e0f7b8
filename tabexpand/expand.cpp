#include "expand.h"

#include "byte_scan.h"

#include <cstring>

int expand_piece(const char *piece, int length, char *expanded) {
    static const char spaces[4 * TAB_WIDTH + 1] = "                ";
    int column = 0;
    int position = 0;
    while (position < length) {
        // Bytes other than tab and CR are placed as they are, a column each.
        int plain = copy_until<'\t', '\r'>(piece + position, length - position, expanded + column);
        column += plain;
        position += plain;
        if (position == length) break;

        switch (piece[position]) {
        case '\t': {
            // The first tab of a run goes to the next stop, 1 to TAB_WIDTH
            // spaces; each further one is worth TAB_WIDTH. At most four tabs
            // are taken at a time, as many as the spaces copied cover.
            int tabs = count_leading<'\t'>(piece + position, length - position, 4);
            int copied = TAB_WIDTH * tabs;
            std::memcpy(expanded + column, spaces, static_cast<size_t>(copied));
            column += copied - column % TAB_WIDTH;
            position += tabs;
            break;
        }
        case '\r': ++position; break; // dropped: takes no column
        }
    }
    expanded[column] = '\0';
    return column;
}
