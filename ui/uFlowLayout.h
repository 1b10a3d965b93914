#pragma once
// A layout that places its items in rows from left to right and starts a new row when the next
// item no longer fits, so a bar of buttons wraps instead of being cut off.

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget *AParent = nullptr, int AiSpacing = 4);
    ~TFlowLayout() override;
    TFlowLayout(const TFlowLayout &) = delete;
    TFlowLayout &operator=(const TFlowLayout &) = delete;

    void addItem(QLayoutItem *AItem) override;
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem *itemAt(int AIndex) const override;
    QLayoutItem *takeAt(int AIndex) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int AiWidth) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &ARect) override;

private:
    // Lays the items out in ARect (only measures when AbApply is false); returns the height used.
    int doLayout(const QRect &ARect, bool AbApply) const;

    QList<QLayoutItem *> FItems;
    int FiSpacing;
};
