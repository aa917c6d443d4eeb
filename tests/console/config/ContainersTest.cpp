/*
 * Exercises the small containers beneath the configuration code: a fixed stack, arrays that grow
 * by a step, a ring buffer and a text class. Elements and Held copy a container's contents into a
 * vector so that order and count are compared together. Much of the checking sits at the edges:
 * full, empty, one past the end, self-assignment and arguments that point into the container
 * itself. After several refused operations the contents are read again, because a failure must
 * leave them as they were.
 */
#include "console/config/KArray.h"
#include "console/config/KArrayID.h"
#include "console/config/KArrayS.h"
#include "console/config/KBuffer.h"
#include "console/config/KStack.h"
#include "console/config/KString.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// Takes a non-const reference and stays below Count, so operator[] has no reason to raise here.
template <typename C> std::vector<std::string> Elements(C& c) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < c.Count(); ++i)
        out.push_back(c[i]);
    return out;
}

using Texts = std::vector<std::string>;

} // namespace

// A refused Push leaves the count at 2. The last check shows that the index is held against the
// count and not the capacity: after two pops s[0] is out of range although the stack has room for
// two.
TEST(KStack, FullAndEmptyStackAndIndexRange) {
    KStack<unsigned> s(2);
    s.Push(7);
    s.Push(8);
    EXPECT_EQ(Raised<EKStack>([&] { s.Push(9); }), "Push Overflow");
    EXPECT_EQ(s.Count(), 2u);
    EXPECT_EQ(s[1], 8u);
    EXPECT_EQ(Raised<EKStack>([&] { s[2]; }), "[]Range");
    EXPECT_EQ(s.Pop(), 8u);
    EXPECT_EQ(s.Pop(), 7u);
    EXPECT_EQ(Raised<EKStack>([&] { s.Pop(); }), "Pop Underflow");
    EXPECT_EQ(Raised<EKStack>([&] { s[0]; }), "[]Range");
}

// Assignment takes over the step as well as the elements: assigned starts with step 4 and ends
// with 1. Changing and growing the source afterwards must not show in either copy.
TEST(KStack, CopiesNeverShareStorage) {
    KArray<std::string> a(1, 1);
    a.Push("x");
    KArray<std::string> copy(a);
    KArray<std::string> assigned(4, 4);
    assigned = a;
    a[0] = "changed";
    a.Push("y");
    EXPECT_EQ(Elements(copy), Texts{"x"});
    EXPECT_EQ(Elements(assigned), Texts{"x"});
    EXPECT_EQ(copy.Capacity(), 1u);
    EXPECT_EQ(assigned.Step(), 1u);
    // Self-assignment would lose the element if the old storage were released before it was
    // copied.
    assigned = assigned;
    EXPECT_EQ(Elements(assigned), Texts{"x"});
}

TEST(KArray, GrowthBySteps) {
    struct Case {
        unsigned capacity, step, pushes, capacityAfter;
    };
    // Capacity grows by whole steps, and only when a push finds the array full. With capacity 2
    // and step 3, the third push makes it 5; ten pushes into capacity 10 leave it at 10, and the
    // eleventh makes it 20. Capacity 0 is a valid start.
    for (const Case c : {Case{2, 3, 3, 5}, Case{10, 10, 11, 20}, Case{10, 10, 10, 10},
                         Case{0, 5, 1, 5}, Case{1, 1, 4, 4}}) {
        KArray<unsigned> a(c.capacity, c.step);
        for (unsigned i = 0; i < c.pushes; ++i)
            a.Push(i * 10);
        EXPECT_EQ(a.Capacity(), c.capacityAfter) << c.capacity << "/" << c.step;
        ASSERT_EQ(a.Count(), c.pushes);
        for (unsigned i = 0; i < c.pushes; ++i)
            EXPECT_EQ(a[i], i * 10);
        EXPECT_EQ(Raised<EKStack>([&] { a[c.pushes]; }), "[]Range");
    }
}

// The third push has already grown the capacity from 2 to 5, so SetSize(4) changes nothing, while
// SetSize(8) enlarges it and keeps the three elements. A step of 0 is refused by the constructor
// too, and a refused SetStep keeps the old step.
TEST(KArray, SetSizeAndSetStep) {
    KArray<unsigned> a(2, 3);
    for (unsigned v : {1u, 2u, 3u})
        a.Push(v);
    a.SetSize(4);
    EXPECT_EQ(a.Capacity(), 5u);
    a.SetSize(8);
    EXPECT_EQ(a.Capacity(), 8u);
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_EQ(a[2], 3u);
    EXPECT_EQ(Raised<EKArray>([&] { a.SetStep(0); }), "SetStep");
    EXPECT_EQ(a.Step(), 3u);
    EXPECT_EQ(Raised<EKArray>([] { KArray<unsigned> zero(1, 0); }), "SetStep");
}

// With capacity 1 and step 1, both the second Push and the Insert find the array full while their
// argument refers to one of its own elements. The value must be secured before the old storage
// goes away or elements shift, otherwise the text would be read from released memory.
TEST(KArray, PushOfOwnElementSurvivesReallocation) {
    KArrayID<std::string> a(1, 1);
    a.Push("a long text that does not fit in a small string buffer");
    a.Push(a[0]);
    a.Insert(a[1], 0);
    EXPECT_EQ(Elements(a), Texts(3, "a long text that does not fit in a small string buffer"));
}

// Insert accepts positions 0 to Count, where Count appends; Delete stops at Count - 1. With two
// elements, position 2 is therefore good for insert and refused for delete. The array starts full,
// so a successful insert also has to grow it.
TEST(KArrayID, InsertAndDelete) {
    struct Case {
        const char* op;
        unsigned pos;
        Texts after;
        const char* error;
    };
    const Case cases[] = {
        {"insert", 0, {"X", "A", "B"}, "(none)"}, {"insert", 1, {"A", "X", "B"}, "(none)"},
        {"insert", 2, {"A", "B", "X"}, "(none)"}, {"insert", 3, {"A", "B"}, "Insert"},
        {"delete", 0, {"B"}, "(none)"},           {"delete", 1, {"A"}, "(none)"},
        {"delete", 2, {"A", "B"}, "Delete"},
    };
    for (const Case& c : cases) {
        KArrayID<std::string> a(2, 1);
        a.Push("A");
        a.Push("B");
        const std::string error = Raised<EKArrayID>([&] {
            if (std::string(c.op) == "insert")
                a.Insert("X", c.pos);
            else
                a.Delete(c.pos);
        });
        EXPECT_EQ(error, c.error) << c.op << " " << c.pos;
        EXPECT_EQ(Elements(a), c.after) << c.op << " " << c.pos;
    }
}

// Sorting compares bytes, which puts "B" (0x42) before "a" (0x61). Only PushNoDup rejects repeats:
// plain Push lets the second 3 in, and SortSel keeps both.
TEST(KArrayS, NoDuplicatesAndByteOrder) {
    KArrayS<std::string> a(2, 2);
    EXPECT_TRUE(a.PushNoDup("b"));
    EXPECT_TRUE(a.PushNoDup("a"));
    EXPECT_TRUE(a.PushNoDup("B"));
    EXPECT_FALSE(a.PushNoDup("a"));
    a.SortSel();
    EXPECT_EQ(Elements(a), (Texts{"B", "a", "b"}));

    KArrayS<unsigned> n(1, 1);
    for (unsigned v : {5u, 3u, 9u, 3u, 1u})
        n.Push(v);
    n.SortSel();
    std::vector<unsigned> sorted;
    for (unsigned i = 0; i < n.Count(); ++i)
        sorted.push_back(n[i]);
    EXPECT_EQ(sorted, (std::vector<unsigned>{1, 3, 3, 5, 9}));
}

namespace {

// Reads through operator(), which counts from the oldest element, so the result does not depend on
// where the data sits in the slots.
std::vector<int> Held(KBuffer<int>& b) {
    std::vector<int> out;
    for (unsigned i = 0; i < b.Count(); ++i)
        out.push_back(b(i));
    return out;
}

} // namespace

// Without overlap a push into a full buffer raises and keeps the contents. With overlap it drops
// the oldest: pushing 4 onto 1, 2, 3 leaves 2, 3, 4, so ring(0) is 2 and ring << 0, counted from
// the newest, is 4. Turning overlap off clears the overflow mark but frees no room.
TEST(KBuffer, FullBufferWithAndWithoutOverlap) {
    KBuffer<int> keep(3, false);
    for (int v : {1, 2, 3})
        keep.Push(v);
    EXPECT_TRUE(keep.IsFull());
    EXPECT_EQ(Raised<EKBuffer>([&] { keep.Push(4); }), "Overlap");
    EXPECT_EQ(Held(keep), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(keep.Pop(), 1);
    EXPECT_EQ(keep.Pop(), 2);
    EXPECT_EQ(keep.Pop(), 3);
    EXPECT_EQ(Raised<EKBuffer>([&] { keep.Pop(); }), "Empty");

    KBuffer<int> ring(3, true);
    for (int v : {1, 2, 3, 4})
        ring.Push(v);
    EXPECT_EQ(ring.Count(), 3u);
    EXPECT_EQ(ring(0), 2);
    EXPECT_EQ(ring << 0, 4);
    EXPECT_TRUE(ring.Overflowed());
    ring.EnableOverlap(false);
    EXPECT_FALSE(ring.Overflowed());
    EXPECT_EQ(Raised<EKBuffer>([&] { ring.Push(5); }), "Overlap");
}

// PushNoDup leaves a known value where it is, while PushNoDupBack moves it to the newest end; both
// return false for it. The last move works on a full buffer because it needs no extra slot: 2, 3,
// 1, 7 becomes 2, 1, 7, 3.
TEST(KBuffer, NoDupPushes) {
    KBuffer<int> b(4, false);
    for (int v : {1, 2, 3})
        b.Push(v);
    EXPECT_FALSE(b.PushNoDup(2));
    EXPECT_EQ(Held(b), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(b.PushNoDupBack(1));
    EXPECT_EQ(Held(b), (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(b.PushNoDupBack(7));
    EXPECT_TRUE(b.IsFull());
    EXPECT_FALSE(b.PushNoDupBack(3));
    EXPECT_EQ(Held(b), (std::vector<int>{2, 1, 7, 3}));
}

TEST(KBuffer, PositionChecksInEveryLayout) {
    // Four slots each: empty, held region [0,2), and a wrapped region holding 3, 4, 5.
    KBuffer<int> empty(3, false);
    KBuffer<int> straight(3, false);
    straight.Push(1);
    straight.Push(2);
    // 1, 2, 3 fill slots 0 to 2, two pops free the first two, then 4 goes to slot 3 and 5 wraps
    // round to slot 0.
    KBuffer<int> wrapped(3, false);
    for (int v : {1, 2, 3})
        wrapped.Push(v);
    wrapped.Pop();
    wrapped.Pop();
    wrapped.Push(4);
    wrapped.Push(5);

    struct Case {
        KBuffer<int>* buffer;
        bool fromNewest;
        unsigned index;
        std::string expected; // the element, or the message
    };
    // The digit in the message tells which check refused the index: 1 for an index not below the
    // slot count of 4, tested even before emptiness, 4 for an empty buffer, 2 for a position past
    // a straight region and 3 for one past a wrapped region.
    const Case cases[] = {
        {&empty, false, 0, "(4)Range"},     {&empty, false, 4, "(1)Range"},
        {&empty, true, 0, "<<4 Range"},     {&empty, true, 4, "<<1 Range"},
        {&straight, false, 1, "2"},         {&straight, false, 2, "(2)Range"},
        {&straight, true, 1, "1"},          {&straight, true, 2, "<<2 Range"},
        {&wrapped, false, 0, "3"},          {&wrapped, false, 2, "5"},
        {&wrapped, false, 3, "(3)Range"},   {&wrapped, true, 0, "5"},
        {&wrapped, true, 2, "3"},           {&wrapped, true, 3, "<<3 Range"},
        {&wrapped, false, 100, "(1)Range"}, {&wrapped, true, 4, "<<1 Range"},
    };
    for (const Case& c : cases) {
        std::string got;
        const std::string error = Raised<EKBuffer>([&] {
            got = std::to_string(c.fromNewest ? (*c.buffer << c.index) : (*c.buffer)(c.index));
        });
        EXPECT_EQ(error == "(none)" ? got : error, c.expected)
            << (c.fromNewest ? "<<" : "()") << c.index;
    }
    // Square brackets address raw slots, not positions by age: slot 3 holds 4, which is the second
    // oldest element.
    EXPECT_EQ(wrapped[3], 4);
    EXPECT_EQ(Raised<EKBuffer>([&] { wrapped[4]; }), "[]Range");
}

TEST(KBuffer, CopyResizeAndClear) {
    KBuffer<int> b(3, false);
    for (int v : {1, 2, 3})
        b.Push(v);
    b.Pop();
    b.Push(4); // wraps
    KBuffer<int> copy(b);
    KBuffer<int> assigned(2, true);
    // Assignment replaces size and overlap mode too: the target was an overlapping buffer of 2,
    // yet it now holds three values and refuses a fourth.
    assigned = b;
    b.Pop();
    EXPECT_EQ(Held(copy), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Held(assigned), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Raised<EKBuffer>([&] { assigned.Push(5); }), "Overlap");

    // The smallest permitted size is 2, for the constructor and SetSize alike.
    EXPECT_EQ(Raised<EKBuffer>([] { KBuffer<int> tiny(1, false); }), "Size");
    EXPECT_EQ(Raised<EKBuffer>([&] { copy.SetSize(1); }), "SetSize");
    // Shrinking keeps the oldest elements, so 2, 3, 4 cut to size 2 leaves 2, 3 and drops the
    // newest. Growing again must keep the order, so that 6 lands behind 3.
    copy.SetSize(2);
    EXPECT_EQ(Held(copy), (std::vector<int>{2, 3}));
    EXPECT_TRUE(copy.IsFull());
    copy.SetSize(5);
    copy.Push(6);
    EXPECT_EQ(Held(copy), (std::vector<int>{2, 3, 6}));
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(Raised<EKBuffer>([&] { copy.Pop(); }), "Empty");
}

TEST(KString, TextCopiesAndEquality) {
    KString a("Speed");
    KString b;
    EXPECT_TRUE(b == "");
    b = a;
    a = "Throttle";
    EXPECT_TRUE(b == "Speed");
    EXPECT_FALSE(b == "speed");
    EXPECT_FALSE(b == "Speed ");
    a = a;
    EXPECT_STREQ(a.c_str(), "Throttle");
    // A null pointer is taken as empty text.
    a = static_cast<const char*>(nullptr);
    EXPECT_STREQ(a.c_str(), "");
    a = "x";
    // The source is the string's own buffer, so its text must be copied before that buffer is
    // released or overwritten.
    a = a.c_str();
    EXPECT_STREQ(a.c_str(), "x");
}
