#pragma once

// A processor and its editor, built as a host would: the editor goes first.

#include "ui/editor/QuorelleEditor.h"

#include <memory>

namespace quorelle::test
{

struct EditorFixture
{
    explicit EditorFixture (int storedWidth = 1180, bool advanced = false)
    {
        processor.settings.editorUserWidth.store (storedWidth);
        processor.settings.advanced.store (advanced);
        editor = std::make_unique<QuorelleEditor> (processor);
    }

    ~EditorFixture() { editor.reset(); }

    QuorelleProcessor processor;
    std::unique_ptr<QuorelleEditor> editor;
};

} // namespace quorelle::test
