#include "WxMessageBus.h"

#include <wx/tracker.h>

#include <unordered_map>

wxDEFINE_EVENT(wxEVT_QX_MESSAGE, guiplatform::QxMessageEvent);

namespace guiplatform
{
WxMessageBus::WxMessageBus() : waker(std::make_unique<wxEvtHandler>())
{
    waker->Bind(wxEVT_THREAD, [this](wxThreadEvent&) { DispatchPending(); });
}

WxMessageBus::~WxMessageBus()
{
    Shutdown();
    // Wake-ups still queued for the handler go with it.
    waker.reset();
}

void WxMessageBus::Wake()
{
    // QueueEvent is the thread-safe entry and wakes the event loop.
    waker->QueueEvent(new wxThreadEvent());
}

QxMessageEvent::QxMessageEvent(BusMessage* m)
    : wxEvent(m ? static_cast<int>(m->message) : 0, wxEVT_QX_MESSAGE), message(m),
      result(std::make_shared<intptr_t>(0))
{
}

namespace
{
// Lives as long as its window: the window's tracker list deletes it.
class WindowReply : public ReplyTarget, public wxTrackerNode
{
public:
    WindowReply(wxWindow* w, MessageBus& b) : window(w), bus(b)
    {
        id = bus.Register(this);
        window->AddNode(this);
        // Unregister as destruction begins, before the window's parts go.
        window->Bind(wxEVT_DESTROY, &WindowReply::OnDestroy, this);
        Windows()[window] = this;
    }
    ~WindowReply() override
    {
        bus.Unregister(id);
        auto it = Windows().find(window);
        if (it != Windows().end() && it->second == this) Windows().erase(it);
    }
    static std::unordered_map<wxWindow*, WindowReply*>& Windows()
    {
        static std::unordered_map<wxWindow*, WindowReply*> map; // user-interface thread only
        return map;
    }

    intptr_t OnBusMessage(BusMessage& m) override
    {
        if (dying) return 0;
        QxMessageEvent event(&m);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
        return event.GetResult();
    }
    void OnObjectDestroy() override { delete this; }

    TargetId id = 0;

private:
    void OnDestroy(wxWindowDestroyEvent& e)
    {
        if (e.GetEventObject() == window)
        {
            dying = true;
            bus.Unregister(id);
        }
        e.Skip();
    }

    wxWindow* window;
    MessageBus& bus;
    bool dying = false;
};
} // namespace

TargetId WindowTarget::Attach(wxWindow* window, MessageBus& bus)
{
    auto it = WindowReply::Windows().find(window);
    if (it != WindowReply::Windows().end()) return it->second->id;
    return (new WindowReply(window, bus))->id;
}
} // namespace guiplatform
