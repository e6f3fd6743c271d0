#include "QxSpecRewrites.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "CSpecData.h"

namespace
{
const std::wstring kLineType = L";type:line;";

// The text after key up to the next ';' (or the end), within [from, to).
std::wstring After(const std::wstring& s, const wchar_t* key, size_t from, size_t to)
{
    size_t at = s.find(key, from);
    if (at == std::wstring::npos || at >= to) return std::wstring();
    at += wcslen(key);
    size_t end = s.find(L';', at);
    if (end == std::wstring::npos || end > to) end = to;
    return s.substr(at, end - at);
}

// The start of the entry holding pos: after the ";;" before it; npos
// when none stands before it.
size_t EntryStart(const std::wstring& definition, size_t pos)
{
    size_t end = definition.rfind(L";;", pos);
    return end == std::wstring::npos ? end : end + 2;
}

std::vector<std::wstring> Split(const std::wstring& s, wchar_t at)
{
    std::vector<std::wstring> out;
    size_t from = 0;
    for (size_t end; (end = s.find(at, from)) != std::wstring::npos; from = end + 1)
        out.push_back(s.substr(from, end - from));
    out.push_back(s.substr(from));
    return out;
}

std::wstring GroupTag(const std::wstring& tag, size_t n)
{
    return tag + CSpecData::kGroupMark + std::to_wstring(n);
}
} // namespace

namespace QxSpecRewrites
{
size_t FindOptionLineField(const std::wstring& definition, size_t start)
{
    for (;;)
    {
        size_t at = definition.find(kLineType, start);
        if (at == std::wstring::npos) return at;
        size_t end = definition.find(L";;", at + 1);
        if (end == std::wstring::npos) return end;
        size_t val = definition.find(L";val:", at);
        if (val != std::wstring::npos && val < end) return at;
        start = at + 1;
    }
}

bool ReorderBySequence(std::wstring& text, std::wstring& definition, int* largest, int* count)
{
    *largest = 0;
    *count = 0;
    size_t headEnd = text.find(L"\n\n");
    if (headEnd == std::wstring::npos) return true;

    // The blocks are places in the text, one per entry, each with the
    // lines in it that start unindented: only those can start a field,
    // and a long list has but its first.
    struct Block
    {
        size_t at, size;
        std::vector<size_t> lines; // each a LF's place in the text
    };
    std::vector<std::wstring> slots(20), plain, lists;
    std::vector<Block> blocks;
    size_t cursor = headEnd;
    size_t at = 0;
    for (size_t end; (end = definition.find(L";;", at)) != std::wstring::npos; at = end + 2)
    {
        std::wstring entry = definition.substr(at, end + 2 - at);
        ++*count;
        int seq = 0;
        std::wstring number = After(entry, L";seq:", 0, entry.size());
        if (!number.empty())
        {
            try
            {
                seq = std::stoi(number);
            }
            catch (const std::exception&)
            {
                seq = 0;
            }
        }
        if (seq > 0 && (size_t(seq) >= slots.size() || slots[size_t(seq)].empty()))
        {
            if (size_t(seq) >= slots.size()) slots.resize(size_t(seq) + 1);
            slots[size_t(seq)] = entry;
            if (seq > *largest) *largest = seq;
        }
        else if (entry.find(L";type:wlist") != std::wstring::npos ||
                 entry.find(L";type:llist") != std::wstring::npos)
            lists.push_back(entry);
        else
            plain.push_back(entry); // a number used twice keeps the entry too
        if (cursor < text.size())
        {
            // One pass over the block's line ends: the first blank line
            // after its start ends it.
            Block block{cursor, 0, {}};
            size_t next = text.size();
            for (size_t lf = cursor; (lf = text.find(L'\n', lf)) != std::wstring::npos; ++lf)
            {
                const wchar_t after = lf + 1 < text.size() ? text[lf + 1] : L'\t';
                if (after == L'\n' && lf >= cursor + 2)
                {
                    next = lf;
                    break;
                }
                if (after != L'\t' && after != L'\n') block.lines.push_back(lf);
            }
            block.size = next - cursor;
            blocks.push_back(std::move(block));
            cursor = next;
        }
    }
    if (*count < *largest)
    {
        text.erase(cursor);
        return false;
    }
    size_t p = 0, l = 0;
    for (int i = 1; i <= *count; ++i)
        if (slots[size_t(i)].empty())
            slots[size_t(i)] = p < plain.size() ? plain[p++] : l < lists.size() ? lists[l++] : L"";
    // Whether the block holds "\n<tag>:" (a tag starting with a tab or
    // LF is looked for in the whole block).
    auto holds = [&text](const Block& b, const std::wstring& tag)
    {
        const std::wstring key = L"\n" + tag + L":";
        if (tag.empty() || tag[0] == L'\t' || tag[0] == L'\n')
            return std::wstring_view(text).substr(b.at, b.size).find(key) != std::wstring::npos;
        return std::any_of(b.lines.begin(), b.lines.end(),
                           [&](size_t lf) {
                               return lf + key.size() <= b.at + b.size &&
                                      text.compare(lf, key.size(), key) == 0;
                           });
    };
    std::wstring def;
    std::vector<size_t> order; // the blocks as they go
    std::vector<bool> used(blocks.size());
    for (int i = 1; i <= *count; ++i)
    {
        const std::wstring& entry = slots[size_t(i)];
        def += entry;
        const std::wstring tag = entry.substr(0, entry.find(L';'));
        for (size_t b = 0; b < blocks.size(); ++b)
            if (!used[b] && holds(blocks[b], tag))
            {
                order.push_back(b);
                used[b] = true;
                break;
            }
    }
    definition = def;

    // Rearranged in the text itself: the blocks already in place stay, the
    // others but the largest are copied aside, and that one (a long View)
    // is moved once within the text. What no entry took is dropped.
    size_t kept = 0;
    while (kept < order.size() && order[kept] == kept)
        ++kept;
    const size_t start = kept < blocks.size() ? blocks[kept].at : cursor;
    size_t end = start;
    if (kept < order.size())
    {
        size_t big = kept;
        for (size_t k = kept; k < order.size(); ++k)
            if (blocks[order[k]].size > blocks[order[big]].size) big = k;
        std::wstring before, after;
        for (size_t k = kept; k < order.size(); ++k)
            if (k != big)
                (k < big ? before : after).append(text, blocks[order[k]].at, blocks[order[k]].size);
        const Block& moved = blocks[order[big]];
        const size_t to = start + before.size();
        std::char_traits<wchar_t>::move(text.data() + to, text.data() + moved.at, moved.size);
        std::copy(before.begin(), before.end(), text.begin() + std::ptrdiff_t(start));
        std::copy(after.begin(), after.end(), text.begin() + std::ptrdiff_t(to + moved.size));
        end = to + moved.size + after.size();
    }
    text.erase(end);
    return true;
}

bool ExpandOptionGroups(std::wstring& text, std::wstring& definition)
{
    std::wstring def = definition, form = text;
    bool any = false;
    size_t start = 0;
    for (size_t at; (at = FindOptionLineField(def, start)) != std::wstring::npos;)
    {
        size_t entryStart = EntryStart(def, at);
        if (entryStart == std::wstring::npos) return false;
        std::wstring tag = def.substr(entryStart, def.find(L';', entryStart) - entryStart);
        size_t entryEnd = def.find(L";;", at + 1) + 2;
        std::wstring groups;
        size_t n = 0;
        for (const std::wstring& group : Split(After(def, L";val:", at, entryEnd), L','))
        {
            const wchar_t* letter = ++n == 1 ? L"L" : L"R";
            size_t slash = group.find(L'/');
            if (slash != std::wstring::npos)
                groups += GroupTag(tag, n) + L";type:select;rq;len:20;fmt:" + letter + L";pre:" +
                          group.substr(0, slash) + L";val:" + group + L";;";
            else
                groups += GroupTag(tag, n) + L";type:select;len:20;fmt:" + letter +
                          L";pre:;val: /" + group + L";;";
        }
        def = def.substr(0, entryStart) + groups + def.substr(entryEnd);

        std::wstring key = L"\n\n" + tag + L":\t";
        size_t t = form.find(key);
        if (t == std::wstring::npos) return false;
        size_t valueStart = t + key.size();
        size_t lineEnd = form.find(L'\n', valueStart);
        if (lineEnd == std::wstring::npos) lineEnd = form.size();
        std::wstring value = form.substr(valueStart, lineEnd - valueStart);
        size_t rest = lineEnd + 1;
        if (rest < form.size() && form[rest] == L'\n') ++rest;
        std::wstring fields;
        size_t k = 0;
        for (const std::wstring& word : Split(value, L' '))
            fields += L"\n\n" + GroupTag(tag, ++k) + L":\t" + word;
        form =
            form.substr(0, t) + fields + L"\n\n" + (rest < form.size() ? form.substr(rest) : L"");
        any = true;
        start = entryStart + groups.size();
    }
    if (!any) return false;
    definition = def;
    text = form;
    return true;
}

bool MergeOptionGroups(std::wstring& text, const std::wstring& unexpanded)
{
    std::wstring form = text;
    size_t start = 0;
    for (size_t at; (at = FindOptionLineField(unexpanded, start)) != std::wstring::npos;
         start = at + 1)
    {
        size_t entryStart = EntryStart(unexpanded, at);
        if (entryStart == std::wstring::npos) return false;
        std::wstring tag =
            unexpanded.substr(entryStart, unexpanded.find(L';', entryStart) - entryStart);
        size_t entryEnd = unexpanded.find(L";;", at + 1);
        size_t groups = Split(After(unexpanded, L";val:", at, entryEnd), L',').size();

        // A one-word group left blank is not written: the join starts at
        // the first group there is and passes over the blank ones.
        size_t first = 1, t = std::wstring::npos;
        for (; first <= groups && t == std::wstring::npos; ++first)
            t = form.find(L"\n\n" + GroupTag(tag, first) + L":\t");
        if (t == std::wstring::npos) return false;
        std::wstring joined = form.substr(0, t) + L"\n\n" + tag + L":\t";
        size_t cursor = t;
        bool some = false;
        for (size_t n = first - 1; n <= groups; ++n)
        {
            std::wstring key = L"\n\n" + GroupTag(tag, n) + L":\t";
            // Group fields follow one another: the LF ending one value
            // begins the next field's "\n\n".
            size_t from = cursor;
            if (form.compare(from, key.size(), key) != 0) continue;
            size_t valueStart = from + key.size();
            size_t lf = form.find(L'\n', valueStart);
            if (lf == std::wstring::npos) return false;
            if (some) joined += L" ";
            joined += form.substr(valueStart, lf - valueStart);
            some = true;
            cursor = lf;
        }
        form = joined + form.substr(cursor);
    }
    text = form;
    return true;
}
} // namespace QxSpecRewrites
