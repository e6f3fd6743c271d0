/*
 * Keeps a command as a list of arguments: CommandText joins them with blanks, quoting through
 * QuoteArgument, while Args copies each one unquoted and by its stored length.
 */
#include "ArgList.h"

#include "ProcessSpawn.h"

void ArgList::Append(const StrPtr& arg)
{
    list.Append()->Set(arg);
}

void ArgList::CommandText(StrBuf& out) const
{
    out.Clear();
    out.Terminate();
    for (int i = 0; i < list.Size(); ++i)
    {
        if (i) out << " ";
        const StrBuf* a = list.At(i);
        out << platform::QuoteArgument(std::string(a->Text(), size_t(a->Length()))).c_str();
    }
}

std::vector<std::string> ArgList::Args() const
{
    std::vector<std::string> args;
    for (int i = 0; i < list.Size(); ++i)
        args.emplace_back(list.At(i)->Text(), size_t(list.At(i)->Length()));
    return args;
}
