// A question the toolkit asks on its own, as its file chooser asks whether
// to replace a file: a message dialog of its own that no wx window owns,
// modal and transient for a window of the program.
#pragma once

class wxWindow;

class ToolkitQuestion {
public:
    static constexpr int kCancel = -6;  // GTK_RESPONSE_CANCEL
    static constexpr int kReplace = -3;  // GTK_RESPONSE_ACCEPT
    static constexpr int kReject = -2;  // GTK_RESPONSE_REJECT

    // With the buttons Cancel and Replace. Not Ok() without the toolkit.
    explicit ToolkitQuestion(wxWindow* parent);
    ~ToolkitQuestion();
    ToolkitQuestion(const ToolkitQuestion&) = delete;
    ToolkitQuestion& operator=(const ToolkitQuestion&) = delete;

    bool Ok() const { return dialog != nullptr; }
    // Shows it and runs its own loop until it is answered, as the chooser
    // does; the answer.
    int Run();
    // Shows it without a loop: an answer changes nothing.
    void Show();
    bool Shown() const;
    // Answers it as its buttons do.
    void Answer(int response);
    // The answers it has had.
    int Answers() const { return answers; }

private:
    void* dialog = nullptr;
    int answers = 0;
};
