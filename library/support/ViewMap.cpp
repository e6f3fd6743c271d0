/*
 * Stores mapping lines in a table and answers queries from a form of it that is rewritten on
 * demand. AddLine raises a flag, and the queries pass through Disambiguate, which does the rewrite
 * and lowers the flag again. Adding a line between queries therefore costs another rewrite.
 */
#include "ViewMap.h"

MapItem* ViewMap::AddLine(const StrPtr& left, const StrPtr& right, int type)
{
    int t = type == MfUnmap ? MfUnmap : type == MfRemap ? MfRemap : MfMap;
    needsDisambiguation = 1;
    return table.Insert(left, right, t);
}

void ViewMap::Clear()
{
    table.Clear();
    table.ClearStatus();
    needsDisambiguation = 0;
}

void ViewMap::Disambiguate()
{
    if (!needsDisambiguation) return;
    table.Disambiguate();
    needsDisambiguation = 0;
}

int ViewMap::Count()
{
    Disambiguate();
    return table.Count();
}

const MapItem* ViewMap::Line(int i)
{
    Disambiguate();
    if (i < 0 || i >= table.Count()) return nullptr;
    return table.ItemAt(table.Count() - 1 - i);
}

const StrBuf* ViewMap::LeftOf(int i)
{
    const MapItem* item = Line(i);
    return item ? &item->left.Text() : nullptr;
}

const StrBuf* ViewMap::RightOf(int i)
{
    const MapItem* item = Line(i);
    return item ? &item->right.Text() : nullptr;
}

int ViewMap::TypeOf(int i)
{
    const MapItem* item = Line(i);
    if (!item) return 0;
    return item->type == MfUnmap || item->type == MfRemap ? item->type : MfMap;
}

int ViewMap::MapPath(const StrPtr& from, StrBuf& to, int direction)
{
    Disambiguate();
    return table.MapTrans(direction == 1 ? 1 : 0, from, to) != nullptr;
}

ViewMap* ViewMap::Join(ViewMap& map1, int direction1, ViewMap& map2, int direction2)
{
    map1.Disambiguate();
    map2.Disambiguate();
    // The two flags are tested in opposite senses because the maps meet at map1's far side and
    // map2's near side. With both read left to right, map1 passes 1 and map2 passes 0.
    MapItemTable* joined =
        map1.table.Join(direction1 != 1 ? 1 : 0, map2.table, direction2 == 1 ? 1 : 0);
    ViewMap* map = new ViewMap;
    // The new map's flag stays 0, so its first query uses the joined lines as they are.
    map->table.CopyFrom(*joined, 1, 0);
    map->table.SetEmptyReason(joined->EmptyReason());
    if (joined->JoinError()) map->table.SetJoinError();
    delete joined;
    return map;
}
