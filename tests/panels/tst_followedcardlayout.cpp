#include "ChipButton.h"
#include "FollowedAircraftCard.h"
#include "ViewModelHarness.h"

#include <QTest>

// The card lays itself out when its size or content changes; painting only
// reads that layout.
class tst_FollowedCardLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsFollowTheWidthWithoutAPaint_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("sidebar width") << 312;
        QTest::newRow("wider") << 420;
        QTest::newRow("too narrow for the header") << 90;
    }

    void buttonsFollowTheWidthWithoutAPaint()
    {
        QFETCH(int, width);
        ViewModelHarness harness;
        FollowedAircraftCard card(*harness.model);
        auto *lock = card.findChild<ChipButton *>(u"lockToggle"_qs);
        auto *unfollow = card.findChild<ChipButton *>(u"unfollowButton"_qs);
        QVERIFY(lock && unfollow);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        // No event loop runs from here on: nothing is painted until grab().
        card.resize(width, card.height());
        // Top right, 12 in from the edge, the lock 6 to the left of "Unfollow".
        const int padding = int(FollowedAircraftCard::padding);
        const int right = std::max(padding, width - padding);
        QCOMPARE(unfollow->geometry().left() + unfollow->width(), right);
        QCOMPARE(unfollow->y(), padding);
        QCOMPARE(lock->geometry().left() + lock->width() + 6, unfollow->x());

        // The lock's text changes its width: it is placed again at once.
        harness.model->setLockCameraToFollowed(true);
        QCOMPARE(lock->text(), u"Locked"_qs);
        QCOMPARE(lock->geometry().left() + lock->width() + 6, unfollow->x());

        // Painting moves nothing.
        const QRect lockBefore = lock->geometry();
        const QRect unfollowBefore = unfollow->geometry();
        const QImage first = card.grab().toImage();
        QCOMPARE(lock->geometry(), lockBefore);
        QCOMPARE(unfollow->geometry(), unfollowBefore);
        QCOMPARE(card.grab().toImage(), first);
    }
};

QTEST_MAIN(tst_FollowedCardLayout)
#include "tst_followedcardlayout.moc"
