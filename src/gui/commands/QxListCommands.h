// What a list pane asks of its delete and describe commands beyond what
// every CQxCommand offers. The delete and describe command classes
// implement these beside CQxCommand; the list pane makes its commands
// through a factory (CQxListCtrl::SetCommandFactory).
#pragma once
#include <string>

class IQxDeleteCommand
{
public:
    virtual ~IQxDeleteCommand() = default;
    // Deletes the object: deleteType 1 branch, 3 client, 4 job, 5 label,
    // 6 user; any other type is refused (false, nothing started).
    virtual bool RunDelete(int deleteType, const std::wstring& name) = 0;
    // The server's confirmation, after the reply.
    virtual std::wstring GetDeleteResult() const = 0;
    // The user to switch to once the delete is done (set by the users
    // list before it runs a delete); empty for none.
    virtual std::wstring GetSwitchToUser() const = 0;
};

class IQxDescribeCommand
{
public:
    virtual ~IQxDescribeCommand() = default;
    // Describes the object of spec type specType (2 branch, 3
    // changelist, 4 client, 6 job, 7 label, 9 user).
    virtual bool RunDescribe(int specType, const std::wstring& name, const std::wstring& templ,
                             bool force, int flags, bool toFile) = 0;
    // After the reply: the object's name as the server gave it, and its
    // form text.
    virtual std::wstring GetDescribeName() const = 0;
    virtual std::wstring GetDescription() const = 0;
};
