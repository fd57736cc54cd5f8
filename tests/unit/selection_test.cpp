/*
 * Tests the sorted row list behind the file selection and the in-memory list used when a dialog
 * has no list control. SelectionRows keeps its rows in case-insensitive name order, each with a
 * selected flag, and FindRowExact searches whole names from the row after a given one, wrapping.
 * The memory list is driven through calls with a null dialog and holds its rows at their entry
 * positions, and RowsByEntry lookups set Selection.CurrentRow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/selection.h"
#include "platform/posix/selection_rows.h"

namespace {

std::vector<std::string> Names(const SelectionRows& list) {
    std::vector<std::string> names;
    for (const auto& row : list.rows) names.push_back(row->name);
    return names;
}

}  // namespace

TEST(SelectionRows, InsertionKeepsCaseInsensitiveOrderAndUnselectedRows) {
    SelectionRows list;
    for (const char* name : {"setup.exe", "Readme.txt", "data/a.bin", "README.TXT", "Data/B.bin"}) InsertRow(list, name);
    // Names that differ only in case keep the order they were added in: Readme.txt before
    // README.TXT.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"data/a.bin", "Data/B.bin", "Readme.txt", "README.TXT", "setup.exe"}));
    EXPECT_EQ(CountSelectedRows(list), 0);
    SetRowSelected(list, 1, true);
    // The name aaa sorts first, pushing the selected row from index 1 to index 2.
    InsertRow(list, "aaa");
    EXPECT_TRUE(list.rows[2]->selected) << "adding a row leaves the others' flags alone";
    EXPECT_EQ(CountSelectedRows(list), 1);
}

TEST(SelectionRows, LookupMatchesWholeNamesIgnoringCaseAndStartsAfterTheLastHit) {
    SelectionRows list;
    for (const char* name : {"a.txt.bak", "A.TXT", "b.txt", "README.TXT", "Readme.txt"}) InsertRow(list, name);
    // Rows: A.TXT, a.txt.bak, b.txt, README.TXT, Readme.txt
    EXPECT_EQ(FindRowExact(list, -1, "a.txt"), 0);
    EXPECT_EQ(FindRowExact(list, -1, "a.txt.b"), -1) << "no prefix matching";
    // The first search starts from -1 and the second starts after the first hit, so it reaches the
    // next equal row.
    const int first = FindRowExact(list, -1, "Readme.txt");
    const int second = FindRowExact(list, first, "README.TXT");
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4) << "equal names land on successive rows";
    EXPECT_EQ(FindRowExact(list, 4, "b.txt"), 2) << "the search wraps to the top";
    EXPECT_EQ(FindRowExact(list, 2, "b.txt"), 2) << "and ends with the current row itself";
}

TEST(SelectionRows, SelectAllDeselectOneAndCount) {
    SelectionRows list;
    EXPECT_EQ(CountSelectedRows(list), 0);
    // Selecting all with -1 succeeds even on an empty list.
    EXPECT_TRUE(SetRowSelected(list, -1, true));
    for (const char* name : {"x", "y", "z"}) InsertRow(list, name);
    SetRowSelected(list, -1, true);
    EXPECT_EQ(CountSelectedRows(list), 3);
    EXPECT_TRUE(SetRowSelected(list, 1, false));
    // Index 3 is past the last row, so nothing changes and false comes back.
    EXPECT_FALSE(SetRowSelected(list, 3, false));
    EXPECT_EQ(CountSelectedRows(list), 2);
}

TEST(SelectionRows, LookupAgreesWithAPlainWrappingScanForEveryStartRow) {
    SelectionRows list;
    const char* names[] = {"b", "A", "a", "c", "B", "a", "d.txt", "D.TXT", "e"};
    for (const char* name : names) InsertRow(list, name);
    const int count = static_cast<int>(list.rows.size());
    for (const char* wanted : {"a", "B", "c", "d.txt", "e", "f", ""}) {
        for (int after = -1; after < count; ++after) {
            int expected = -1;
            // The expected answer comes from a plain scan that starts after the given row and
            // wraps modulo the count, ending with that row itself. f and the empty name find
            // nothing.
            for (int step = 0; step < count && expected < 0; ++step) {
                const int row = (after + 1 + step) % count;
                if (CompareNamesIgnoringCase(list.rows[static_cast<std::size_t>(row)]->name.c_str(), wanted) == 0)
                    expected = row;
            }
            EXPECT_EQ(FindRowExact(list, after, wanted), expected) << wanted << " after row " << after;
        }
    }
}

// The list of a dialog without the list control: rows by entry position.
TEST(MemorySelectionList, RowsStandAtTheirEntriesPositionsAndGapsReadAsNoRow) {
    Clear(nullptr);
    AddName(nullptr, String("a.txt"), 0);
    // Row numbers follow entry positions, so Count reports three names despite the gaps.
    AddName(nullptr, String("c.txt"), 2);  // entry 1 added nothing
    AddName(nullptr, String("big.bin"), 700);
    EXPECT_EQ(Count(nullptr), 3);
    EXPECT_EQ(CountSelected(nullptr), 0);
    SelectAll(nullptr);
    EXPECT_EQ(CountSelected(nullptr), 3);

    RowsByEntry rows(nullptr);
    // Entry 1 is a gap and gives no row, so CurrentRow is -1. A hit sets CurrentRow to the entry's
    // position.
    EXPECT_FALSE(rows.IsEntrySelected(1));
    EXPECT_EQ(Selection.CurrentRow, -1);
    EXPECT_TRUE(rows.IsEntrySelected(2));
    EXPECT_EQ(Selection.CurrentRow, 2);
    // DeselectCurrent acts on CurrentRow, the row the last lookup found.
    DeselectCurrent(nullptr);
    EXPECT_FALSE(rows.IsEntrySelected(2));
    EXPECT_EQ(Selection.CurrentRow, 2) << "the row is still there, only no longer selected";
    EXPECT_TRUE(rows.IsEntrySelected(700));
    EXPECT_FALSE(rows.IsEntrySelected(701));
    EXPECT_EQ(CountSelected(nullptr), 2);

    Clear(nullptr);
    EXPECT_EQ(Count(nullptr), 0);
    // After Clear, the same RowsByEntry finds nothing, and SelectAll on the empty list selects
    // nothing.
    EXPECT_FALSE(rows.IsEntrySelected(0));
    SelectAll(nullptr);
    EXPECT_EQ(CountSelected(nullptr), 0);
}
