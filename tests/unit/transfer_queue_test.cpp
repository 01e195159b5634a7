#include "platform/freedesktop/TransferQueue.h"

#include <gmock/gmock.h>

#include <memory>

#include "platform/freedesktop/HttpOrigin.h"

namespace vendril {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Queue = TransferQueue<std::string>;

/// Starts all that may start now.
std::vector<std::string> startAll(Queue& queue) {
  std::vector<std::string> started;
  while (auto transfer = queue.startNext()) {
    started.push_back(*transfer);
  }
  return started;
}

TEST(TransferQueue, StartsTransfersToOneOriginInTheOrderOfTheirArrival) {
  Queue queue(8, 4);
  for (const char* transfer : {"1", "2", "3"}) {
    queue.add("a", transfer);
  }
  EXPECT_THAT(startAll(queue), ElementsAre("1", "2", "3"));
}

TEST(TransferQueue, LetsOriginsTakeTurns) {
  Queue queue(16, 8);
  for (const char* transfer : {"a1", "a2", "a3"}) {
    queue.add("a", transfer);
  }
  for (const char* transfer : {"b1", "b2"}) {
    queue.add("b", transfer);
  }
  queue.add("c", "c1");
  EXPECT_THAT(startAll(queue), ElementsAre("a1", "b1", "c1", "a2", "b2", "a3"));
}

TEST(TransferQueue, BoundsTheSocketsOfAnOrigin) {
  Queue queue(100, 2);
  for (const char* transfer : {"1", "2", "3"}) {
    queue.add("a", transfer);
  }
  EXPECT_THAT(startAll(queue), ElementsAre("1", "2"));
  EXPECT_TRUE(queue.isWaiting());

  queue.finished("a");
  EXPECT_THAT(startAll(queue), ElementsAre("3"));
  EXPECT_FALSE(queue.isWaiting());
}

TEST(TransferQueue, BoundsTheSocketsInAll) {
  Queue queue(3, 3);
  for (const char* origin : {"a", "b", "c", "d"}) {
    queue.add(origin, origin);
  }
  EXPECT_THAT(startAll(queue), ElementsAre("a", "b", "c"));
  EXPECT_THAT(startAll(queue), IsEmpty());

  queue.finished("b");
  EXPECT_THAT(startAll(queue), ElementsAre("d"));
}

TEST(TransferQueue, StartsOtherOriginsPastOneThatHoldsAllItsSockets) {
  Queue queue(100, 1);
  queue.add("dead", "dead 1");
  queue.add("dead", "dead 2");
  queue.add("live", "live 1");
  EXPECT_THAT(startAll(queue), ElementsAre("dead 1", "live 1"));
}

TEST(TransferQueue, KeepsASocketForANewOriginHoweverManyOthersHoldAllTheyMay) {
  Queue queue(256, 64);
  for (const char* origin : {"a", "b", "c", "d", "e", "f", "g"}) {
    for (int i = 0; i < 100; ++i) {
      queue.add(origin, origin);
    }
  }
  startAll(queue);
  queue.add("new", "new");
  EXPECT_THAT(startAll(queue), ElementsAre("new"));
}

TEST(TransferQueue, GivesTheNextFreeSocketToTheOriginThatHasWaitedLongest) {
  Queue queue(4, 1);
  queue.add("a", "a1");
  queue.add("a", "a2");
  queue.add("b", "b1");
  queue.add("b", "b2");
  EXPECT_THAT(startAll(queue), ElementsAre("a1", "b1"));
  queue.finished("b");
  EXPECT_THAT(startAll(queue), ElementsAre("b2"));
  queue.finished("a");
  EXPECT_THAT(startAll(queue), ElementsAre("a2"));
}

TEST(TransferQueue, IsAsNewWhenEverythingHasFinished) {
  Queue queue(2, 1);
  for (int round = 0; round < 3; ++round) {
    queue.add("a", "a");
    EXPECT_THAT(startAll(queue), ElementsAre("a"));
    queue.finished("a");
  }
  EXPECT_FALSE(queue.isWaiting());
}

TEST(TransferQueue, CarriesTransfersThatCannotBeCopied) {
  TransferQueue<std::unique_ptr<int>> queue(1, 1);
  queue.add("a", std::make_unique<int>(7));
  const auto transfer = queue.startNext();
  ASSERT_TRUE(transfer);
  EXPECT_EQ(**transfer, 7);
}

std::optional<std::string> originOf(const char* text) {
  return httpOrigin(*Url::parse(text));
}

TEST(HttpOrigin, NamesSchemeHostAndPortInLowerCase) {
  EXPECT_EQ(originOf("HTTPS://Portal.Example:8443/Path?x=1"), "https://portal.example:8443");
}

TEST(HttpOrigin, FillsInThePortOfTheScheme) {
  EXPECT_EQ(originOf("http://portal"), "http://portal:80");
  EXPECT_EQ(originOf("http://portal:/"), "http://portal:80");
  EXPECT_EQ(originOf("https://portal?q"), "https://portal:443");
}

TEST(HttpOrigin, LeavesUserInformationOut) {
  EXPECT_EQ(originOf("http://user:secret@portal/"), "http://portal:80");
}

TEST(HttpOrigin, KnowsAddressesInBrackets) {
  EXPECT_EQ(originOf("http://[::1]:81/"), "http://[::1]:81");
  EXPECT_EQ(originOf("http://[::1]/"), "http://[::1]:80");
}

TEST(HttpOrigin, IsNothingWithoutAHost) {
  for (const char* url : {"http:", "http:/portal", "http:portal", "http://", "http:///portal",
                          "http://:80/", "http://user@/", "https://?q"}) {
    EXPECT_EQ(originOf(url), std::nullopt) << url;
  }
}

TEST(HttpOrigin, IsNothingForOtherSchemes) {
  for (const char* url : {"ftp://portal/", "httpx://portal/", "file:///etc/hosts", "portal"}) {
    EXPECT_EQ(originOf(url), std::nullopt) << url;
  }
}

}  // namespace
}  // namespace vendril
