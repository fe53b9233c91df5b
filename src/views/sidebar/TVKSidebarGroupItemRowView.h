#pragma once

#include <QWidget>

// The row view of the group rows. As a drop destination it shows no feedback: hovering a drag
// over "LIBRARY" or "LISTS" highlights nothing (the outline hides its drop indicator there).
class TVKSidebarGroupItemRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarGroupItemRowView)

public:
    static inline const QString kIdentifier
        = QStringLiteral("com.quillmarsh.Tamsel.sidebar.groupitemrowview");

    enum class DraggingDestinationFeedbackStyle { None, Regular };

    explicit TVKSidebarGroupItemRowView(QWidget *parent = nullptr);
    ~TVKSidebarGroupItemRowView() override;

    DraggingDestinationFeedbackStyle draggingDestinationFeedbackStyle() const
    {
        return DraggingDestinationFeedbackStyle::None;
    }
};
