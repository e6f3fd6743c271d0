// QxClientForm: what the clients pane writes into a client form's text:
// depot folders added to the view, and the local default template made
// from one client's form and merged into another's.
#pragma once

#include <string>
#include <vector>

namespace QxClientForm
{
// The name that stands for the template client in a stored template.
inline constexpr const wchar_t* kTemplateName = L"@default@";
// Where a client form's fields start in a form text with a comment head.
inline constexpr const wchar_t* kClientField = L"\n\nClient:\t";

// The view line of a depot spec for the client: the depot side and the
// client side "//<client>/..." (without the depot's name unless
// useDepotName), each in double quotes when it holds a blank. An empty
// folder as the depot pane names it becomes its path with "/...".
std::wstring ViewLine(std::wstring spec, const std::wstring& client, bool useDepotName);
// The form with the specs added to its view: after a marker line "@"
// that the form shows as an empty line (so that the added lines stand
// selected after it), or in a new View field when it has none. The lines
// go at the end of the View block, wherever it stands in the form.
std::wstring AddViewLines(const std::wstring& form, const std::vector<std::wstring>& specs,
                          const std::wstring& client, bool useDepotName);
// The local template of a client's form: the text from the Client field
// on, with the client's name replaced by kTemplateName only where it is
// the name: the Client field, whole components of the Root, the client
// side of view lines and whole words of the description, the text
// starting with a blank line before the Client field. Empty when the
// text has no Client field.
std::wstring MakeLocalTemplate(const std::wstring& form, const std::wstring& name);
// A fetched form with its fields from the Client field on taken from the
// template, kTemplateName becoming name; the form unchanged without a
// Client field.
std::wstring MergeLocalTemplate(const std::wstring& form, const std::wstring& stored,
                                const std::wstring& name);
} // namespace QxClientForm
