#!/usr/bin/env python3
"""Writes the chapter passages of the sample text base.

Each base source in samples/textbase/ keeps what stands above the marker line
(its header comment, the introduction, the chapter heading); everything below
the marker is written here, so run this script again after changing it:

    scripts/chapter-passages.py [samples/textbase]
    scripts/chapter-passages.py --check [samples/textbase]

With --check nothing is written: it fails, naming the sources, when a source's
passages are not the ones this script writes (a test runs this).

The passages cover every key the chapters can look up: person keys with and
without "X" (for chapter 2P2 also 22ERR and 22ERRX), every pair key as the
chapters' tables rewrite it, chapter 3P2's person, shared and main-number
keys, and "C1". Pair keys that hold "ERR" are longer than six characters and
are never looked up, so they have no passage.

Main-number passages (chapter 3P2, key 32 + role + level + number): roles M
(first person), N (second person) and P (both, one key); levels A, B (also
used for C) and D; numbers 1 (also for 8), 4 (also for 22), 10, 13, 17, 19,
26, 28 and 31. A main number ending in 1, 4 or 8 outside that set (37/1,
44/8 and so on) has no main-number passage in the sample base.

Person passages, chapter 3P2's shared passages and its pair passages of
equal letters are shown without names filled in, so they hold no
placeholders; the other pair passages, the main-number passages and C1 use
/1xxxxxx and /2xxxxxx.
"""

import sys
from pathlib import Path

MARKER = "# Chapter passages: written by scripts/chapter-passages.py; edit that script, not the lines below."
LINE_WIDTH = 73
NAME_WIDTH = 12  # the longest name filled into a placeholder
PLACEHOLDER = 8

# Tones order the closing sentences of pair passages: s strong, m middle, q quiet.
TONES = "smq"


class Letter:
    def __init__(self, tone, trait, lines=()):
        self.tone = tone
        self.trait = trait
        self.lines = list(lines)


def sentence(text):
    return text[0].upper() + text[1:] + "."


class Chapter:
    """Letters with their person text, trait and tone, and the closings of a pair."""

    def __init__(self, body, letters, closings):
        self.body = body
        self.letters = letters
        self.closings = closings  # "ss", "sm", ... and "same": lists of lines

    def closing(self, first, second):
        if first == second:
            return self.closings["same"]
        tones = "".join(sorted(self.letters[first].tone + self.letters[second].tone, key=TONES.index))
        return self.closings[tones]

    def pair_lines(self, first, second, first_trait=None, second_trait=None):
        first_trait = first_trait or self.letters[first].trait
        second_trait = second_trait or self.letters[second].trait
        if first == second:
            lines = ["/1xxxxxx and /2xxxxxx share the same pattern here:", sentence(first_trait)]
        else:
            lines = ["/1xxxxxx brings " + first_trait + ",", "and /2xxxxxx brings " + second_trait + "."]
        return lines + self.closing(first, second)


def ordered(a, b):
    return (a, b) if a <= b else (b, a)


def pairs(letters):
    """Every pair of letters as the pair-order rule leaves it, lower first."""
    found = set()
    for a in letters:
        for b in letters:
            found.add(ordered(a, b))
    return sorted(found)


# ---------------------------------------------------------------- 2P2

CH_2P2 = Chapter("22", {
    "J": Letter("s", "an open and generous heart", [
        "Your feelings run deep and show easily. Warmth and",
        "sympathy come to you without effort, and you need a",
        "partner who answers them openly."]),
    "N": Letter("s", "strong feelings held by a firm will", [
        "Strong feelings and a firm will live side by side in you.",
        "You love with conviction and hold on to what you love;",
        "take care that devotion does not turn into control."]),
    "P": Letter("m", "lively feelings that want to be spoken", [
        "You show your feelings in words and in lively gestures.",
        "Moods come quickly and pass quickly, and you need room",
        "to say what moves you before it can settle."]),
    "Q": Letter("s", "passion joined to a practical will", [
        "Heart and will pull together in you, with a lively voice",
        "for both. You can be passionate and practical at once,",
        "which makes you a strong but demanding partner."]),
    "R": Letter("m", "warmth shown through steady deeds", [
        "Your warmth is steered by a steady will. You care deeply,",
        "but you show it through deeds more than words, and you",
        "expect loyalty in return."]),
    "S": Letter("m", "a calm and even affection", [
        "Your feelings are gentle and even. You rarely storm and",
        "rarely sulk; calm affection is your way, and you bring",
        "peace to those around you."]),
    "T": Letter("m", "feelings weighed with care", [
        "Feeling and reason are well matched in you. You weigh",
        "what you feel before you act on it, which makes you fair,",
        "though sometimes slow to show your heart."]),
    "U": Letter("q", "a practical, dependable kind of love", [
        "Your will leads and your feelings follow. You are steady,",
        "dependable and practical in love, and you may need to be",
        "reminded that tenderness needs words too."]),
    "V": Letter("q", "deep feelings kept behind a calm front", [
        "You keep your feelings behind a calm, reasoned front.",
        "Those close to you learn to read small signs, for the",
        "affection is there, even when it is seldom spoken."]),
    "ERR": Letter("q", "", [
        "Your numbers give no single reading here: heart and will",
        "are so evenly matched that either may lead in turn. The",
        "other chapters give a clearer picture."]),
}, {
    "ss": ["Two strong hearts make for a vivid bond; give each other",
           "room, and the warmth will not turn into heat."],
    "sm": ["The stronger feelings of one are met by a steadier heart,",
           "a balance that can carry you both through hard times."],
    "sq": ["One of you feels openly and one holds back; patience from",
           "the first and a little daring from the second will help."],
    "mm": ["Your feelings move at a similar pace, so you will seldom",
           "misunderstand each other's moods."],
    "mq": ["A gentle warmth meets a quieter reserve; small signs of",
           "care will mean more to you than grand words."],
    "qq": ["Neither of you makes much show of feeling; make time to",
           "say aloud what you both take for granted."],
    "same": ["Alike in the heart, you will understand each other",
             "quickly; watch that you do not share the same blind spots."],
})

# ---------------------------------------------------------------- 2P1

CH_2P1 = Chapter("21", {
    "L": Letter("s", "clear and independent thinking", [
        "You think clearly and independently. Ideas come to you",
        "quickly and you trust your own judgement, sometimes more",
        "than the advice of others."]),
    "M": Letter("s", "a mind led by ideals and care for others", [
        "Your thinking is coloured by ideals and by care for others.",
        "You look for the meaning behind things and are moved by",
        "what is fair and kind."]),
    "N": Letter("s", "a broad mind that joins feeling to insight", [
        "Your mind is broad: feeling, intuition and reason all have",
        "their say. You see many sides of a question and can find",
        "it hard to settle on one."]),
    "P": Letter("s", "a quick, sociable and curious mind", [
        "Yours is a quick and curious mind that likes company. You",
        "learn by talking things over, and you enjoy the play of",
        "ideas more than the final answer."]),
    "Q": Letter("m", "a searching mind that goes its own way", [
        "You think in your own way and in your own time. You",
        "question what others accept, and your best ideas come when",
        "you are left alone to follow them."]),
    "R": Letter("m", "a steady, practical way of thinking", [
        "Your thinking is steady and practical. You prefer what can",
        "be tested to what can only be imagined, and you finish",
        "what you start."]),
    "S": Letter("m", "practical thinking warmed by care", [
        "You think practically, but always with people in mind. You",
        "are good at finding the answer that suits everyone and at",
        "explaining it kindly."]),
    "T": Letter("m", "a thoughtful mind with a serious depth", [
        "You think things through with care and depth. Others may",
        "find you serious, yet your considered views are often the",
        "ones that prove right."]),
    "U": Letter("m", "a careful mind that studies first", [
        "You are careful with your thoughts and like to study a",
        "matter before you speak on it. Details do not escape you."]),
    # Also the second letter of every pair with "W" except V-W and W-W.
    "V": Letter("q", "a quiet, inward way of thinking", [
        "Your thinking is quiet and inward. You seldom argue a",
        "point aloud, but you notice a great deal and remember it."]),
    "W": Letter("q", "a plain and unhurried mind", [
        "You take ideas slowly and plainly. You are not easily",
        "carried away by fashions of thought, and what you learn",
        "you keep."]),
}, {
    "ss": ["Two lively minds will spark off each other; agree to",
           "disagree now and then, and talking will stay a pleasure."],
    "sm": ["Quick ideas meet careful judgement, a good team for",
           "making plans, as long as neither dismisses the other."],
    "sq": ["One of you thinks aloud and one thinks in silence; leave",
           "space for the quieter voice to be heard."],
    "mm": ["You approach questions in a similar, measured way, and",
           "you will often reach the same answer by the same road."],
    "mq": ["Steady reasoning meets a quiet mind; you will trust each",
           "other's judgement even when little is said."],
    "qq": ["You both prefer to think before you speak; share your",
           "thoughts a little sooner than feels natural."],
    "same": ["Thinking alike, you will often finish each other's",
             "sentences; look outside the pair for fresh ideas."],
})


def remap_2p1(key):
    if key.endswith("W") and key[2] not in "VW":
        return key[:4] + "V"
    return key


# ---------------------------------------------------------------- 2P4

CH_2P4 = Chapter("24", {
    "J": Letter("s", "a firm and capable hand in daily affairs", [
        "You take charge of daily life with a firm hand. Plans,",
        "routines and duties are safe with you, and you like to",
        "see things done properly."]),
    "K": Letter("s", "capable care for home and family", [
        "You run daily life capably and with care for home and",
        "family. Comfort and order matter to you, and you give",
        "much to those you live with."]),
    "L": Letter("s", "energy and drive in everyday matters", [
        "You bring energy and drive to everyday matters. You like",
        "to be busy and to keep things moving, though rest does",
        "not come easily to you."]),
    "N": Letter("s", "drive, care and a restless energy", [
        "You combine care for others with a restless drive. Home",
        "matters a great deal to you, yet you are always looking",
        "for ways to make it better."]),
    "Q": Letter("m", "a steady and reliable sense of routine", [
        "You are steady and reliable in daily life. You like a",
        "settled routine, and you keep your promises."]),
    "R": Letter("m", "reliable care and a love of a settled home", [
        "You keep a settled home and take quiet care of those in",
        "it. Peace and good order suit you best."]),
    # Also the second letter of L-T.
    "S": Letter("m", "a practical sense with a lively streak", [
        "You are practical in daily matters, but you also need",
        "variety. A change of scene now and then keeps you content."]),
    "T": Letter("m", "practical care with room for change", [
        "You look after others in a practical way, and you adapt",
        "easily when plans change."]),
    "U": Letter("q", "an easy-going approach to daily life", [
        "Daily life sits lightly on you. You do not mind leaving",
        "the running of things to others, and you are easy to live",
        "with."]),
    "V": Letter("q", "a relaxed and undemanding way of living", [
        "You live simply and make few demands. Routines and duties",
        "are not your strength, but you rarely complain."]),
}, {
    "ss": ["Two capable people under one roof need a fair share of",
           "the tasks, or you will compete to run the household."],
    "sm": ["The firmer hand of one and the steadiness of the other",
           "make for a home that runs well without fuss."],
    "sq": ["One of you likes to run things and one is glad to let",
           "them; agree on who decides what, and all will go well."],
    "mm": ["You share a similar, steady rhythm of life, and small",
           "routines will bind you together."],
    "mq": ["A steady partner and an easy-going one live well together",
           "if the first does not end up carrying everything alone."],
    "qq": ["Neither of you is fond of routine; a few fixed habits",
           "will save you many small quarrels."],
    "same": ["Alike in your habits, you will settle into a shared",
             "rhythm quickly; keep a little room for the unexpected."],
})

# 24J-U stands for every letter from J to T with U or V.
PASSAGE_24J_U = [
    "/1xxxxxx is the one who takes charge of daily life, while",
    "/2xxxxxx is glad to go along and keep things light. This",
    "works well as long as /1xxxxxx does not feel left with",
    "every task, and /2xxxxxx offers help before being asked.",
]

REMAP_2P4 = [
    (["24J-V", "24K-U", "24K-V", "24L-U", "24L-V", "24N-U", "24N-V", "24Q-U", "24Q-V"], "24J-U"),
    (["24L-T"], "24L-S"),
    (["24R-V", "24R-U"], "24J-U"),
    (["24S-V", "24S-U"], "24J-U"),
    (["24T-V", "24T-U"], "24J-U"),
]

# ---------------------------------------------------------------- 2P6

CH_2P6 = Chapter("26", {
    "E": Letter("s", "ambition driven by ideals", [
        "Your ambition is driven by ideals. You work best for a",
        "cause you believe in, and you can inspire others to join."]),
    "F": Letter("s", "ideals and a wish to serve", [
        "You want your work to serve others. You give much to a",
        "task that helps people, and you are generous with praise."]),
    "G": Letter("s", "great drive and a wish to do good", [
        "You have great drive and a wish to do good with it. You",
        "can carry large tasks and lead others through them."]),
    "H": Letter("s", "strong ambition and a will to lead", [
        "You are ambitious and like to lead. Responsibility does",
        "not frighten you, and you aim high."]),
    "J": Letter("m", "steady effort towards shared goals", [
        "You work steadily towards goals you share with others.",
        "You are a good colleague, loyal and fair."]),
    "K": Letter("m", "willing work for the good of others", [
        "You work willingly for others and are happiest where your",
        "effort makes a visible difference to someone."]),
    "L": Letter("m", "practical ambition with a caring side", [
        "You have practical ambition and a caring side. You can",
        "build something lasting and look after people as you go."]),
    "M": Letter("m", "a practical, purposeful ambition", [
        "Your ambition is practical and purposeful. You set clear",
        "goals and reach them one step at a time."]),
    "N": Letter("q", "modest ambitions and a love of freedom", [
        "You do not chase success for its own sake. Freedom and",
        "time for what you enjoy matter more to you than rank."]),
    "P": Letter("q", "a quiet ambition on its own terms", [
        "Your ambition is quiet and works on its own terms. You do",
        "your best work when nobody is pressing you."]),
}, {
    "ss": ["Two ambitious people can build a great deal together,",
           "provided you pull in the same direction."],
    "sm": ["The larger plans of one and the steady work of the other",
           "make a good partnership, at work and at home."],
    "sq": ["One of you is driven and one is content; respect each",
           "other's pace, and neither will feel let down."],
    "mm": ["You share a steady, practical approach to work and will",
           "find it easy to plan together."],
    "mq": ["Steady effort meets a freer spirit; each can learn from",
           "the other how to balance work and rest."],
    "qq": ["Neither of you is ruled by ambition; you will enjoy a",
           "life that leaves room for other things."],
    "same": ["With the same attitude to work, you understand each",
             "other's choices; encourage each other to try new things."],
})

# Pairs from different groups share the passage of the group's first letters.
GROUP_2P6 = {"E": "EF", "F": "EF", "G": "GH", "H": "GH", "J": "JK", "K": "JK", "L": "LM", "M": "LM"}
GROUP_TRAIT_2P6 = {
    "EF": "ambition guided by ideals",
    "GH": "strong ambition and the will to lead",
    "JK": "steady and willing effort",
    "LM": "practical, purposeful ambition",
}
# 26E-N stands for every letter from E to M with N or P.
PASSAGE_26E_N = [
    "/1xxxxxx brings a clear ambition to your life together,",
    "and /2xxxxxx a more modest, independent approach to work.",
] + CH_2P6.closings["sq"]

REMAP_2P6 = [
    (["26E-H", "26F-G", "26F-H"], "26E-G"),
    (["26E-K", "26F-J", "26F-K"], "26E-J"),
    (["26E-M", "26F-L", "26F-M"], "26E-L"),
    (["26G-K", "26H-J", "26H-K"], "26G-J"),
    (["26G-M", "26H-L", "26H-M"], "26G-L"),
    (["26J-M", "26K-L", "26K-M"], "26J-L"),
]


def remap_2p6(key):
    key = remap_table(key, REMAP_2P6)
    if "D" < key[2] < "N" and key[-1] in "NP":
        key = "26E-N"
    return key


# ---------------------------------------------------------------- 3P2

CH_3P2 = Chapter("32", {
    "J": Letter("s", "clear and confident speech", [
        "You speak clearly and with confidence. People listen when",
        "you explain a plan, and you like to be understood."]),
    "K": Letter("s", "a firm voice that likes to decide", [
        "Your voice is firm and you like to decide. Remember that",
        "listening is half of a good talk."]),
    "M": Letter("s", "forceful words and strong opinions", [
        "You speak with force and hold strong opinions. Your",
        "honesty is valued, but your tone can be sharper than you",
        "mean it to be."]),
    "N": Letter("s", "strong views held with determination", [
        "You hold your views with determination and argue them",
        "well. You seldom give way without good reason."]),
    "P": Letter("m", "a measured and sensible way of speaking", [
        "You speak in a measured, sensible way. You think before",
        "you answer, and you keep to the point."]),
    "Q": Letter("m", "careful words and patient listening", [
        "You choose your words with care and listen patiently.",
        "Others come to you when they need to be heard."]),
    "S": Letter("m", "firm views put forward with tact", [
        "You have firm views, but you put them forward with tact,",
        "and you know when a point is better left for later."]),
    "T": Letter("q", "a gentle voice that avoids conflict", [
        "Your voice is gentle and you avoid conflict. You would",
        "rather find common ground than win an argument."]),
    # Also the second letter of every pair with "T".
    "V": Letter("q", "a quiet voice and a willing ear", [
        "You use few words and give a willing ear. When you do",
        "speak, what you say has usually been well thought out."]),
}, {
    "ss": ["Two strong voices make for lively talks; take turns, and",
           "agree that the last word need not always be won."],
    "sm": ["A forceful speaker and a careful one work well together;",
           "the first should slow down, the second speak up."],
    "sq": ["One of you talks and one listens; make sure that the",
           "quieter one is asked, not only told."],
    "mm": ["You both speak with care, and your talks will seldom turn",
           "into quarrels."],
    "mq": ["A measured speaker and a quiet listener understand each",
           "other well, even when little is said."],
    "qq": ["You are both quiet speakers; do not leave important",
           "things unsaid for the sake of peace."],
    "same": ["Speaking alike, you will seldom misread each other; be",
             "sure to disagree openly when you do."],
})

REMAP_3P2 = [(["32" + x + "-T"], "32" + x + "-V") for x in "JKMNPQS"] + [(["32T-V"], "32V-V")]

MAIN_NUMBERS = {
    1: "the number of the leader, who likes to go first",
    4: "the number of the builder, who values order and work",
    10: "the number of fresh starts and an independent spirit",
    13: "the number of hard work that turns old habits into strength",
    17: "the number of ambition that rises after every setback",
    19: "the number of independence that must learn to accept help",
    26: "the number of strength that grows through partnership",
    28: "the number of leadership that works best with others",
    31: "the number of patient building with a creative touch",
}
MAIN_LEVELS = {
    "A": ["Names that are strong in the same numbers make this",
          "voice all the more decided."],
    "B": ["Names that carry some of the same numbers give this",
          "voice a steady weight."],
    "D": ["Since the names carry none of these numbers, the main",
          "number works quietly, in deeds more than in words."],
}
# M the first person, N the second, P both with the same key.
MAIN_ROLES = "MNP"


def main_number_passage(role, level, number):
    words = MAIN_NUMBERS[number] + "."
    if role == "P":
        lines = ["/1xxxxxx and /2xxxxxx share a main number of the 1-4-8", "family, " + words]
    else:
        placeholder = "/1xxxxxx" if role == "M" else "/2xxxxxx"
        lines = [placeholder + " has a main number of the 1-4-8 family,", words]
    return lines + MAIN_LEVELS[level]


# ---------------------------------------------------------------- 3P3

CH_3P3 = Chapter("33", {
    "J": Letter("s", "self-reliance and a sure hand with money"),
    "K": Letter("s", "strength and drive with an old lesson to learn"),
    "L": Letter("s", "strength and drive backed by the main number"),
    "M": Letter("m", "a healthy measure of self-reliance"),
    "N": Letter("m", "self-reliance still learning from the past"),
    "P": Letter("m", "self-reliance with the main number behind it"),
    # Q also stands for T, and S for U, in most pairs.
    "Q": Letter("q", "new chances to grow in confidence"),
    "R": Letter("q", "a lesson in patience and steady effort"),
    "S": Letter("q", "a gift for leading that waits to be used"),
    "T": Letter("q", "confidence that still has to be found"),
    "U": Letter("q", "a hidden gift for leading"),
}, {
    "ss": ["Two strong wills can build much together once you agree",
           "who leads in which part of your life."],
    "sm": ["The stronger drive of one can open doors for the other;",
           "let the second set the pace now and then."],
    "sq": ["One of you has learnt to stand alone and one is still",
           "learning; generous help will be repaid many times."],
    "mm": ["You are well matched in confidence and will share",
           "responsibility fairly."],
    "mq": ["A confident partner can give the other a chance to grow,",
           "as long as help does not become taking over."],
    "qq": ["Neither of you seeks power; together you can find the",
           "courage that each alone might lack."],
    "same": ["The same lesson faces you both; meet it together and it",
             "will be learnt twice as fast."],
})

REMAP_3P3 = []
for x in "JKLMNP":
    REMAP_3P3.append((["33" + x + "-T"], "33" + x + "-Q"))
    REMAP_3P3.append((["33" + x + "-U"], "33" + x + "-S"))
REMAP_3P3 += [
    (["33Q-T", "33T-T"], "33Q-Q"),
    (["33Q-U", "33T-U"], "33Q-S"),
    (["33R-U"], "33R-S"),
    (["33S-U", "33U-U"], "33S-S"),
]

# ---------------------------------------------------------------- 6P1

CH_6P1 = Chapter("61", {
    "E": Letter("s", "a life led by care and ideals"),
    "F": Letter("s", "a life built on effort and order"),
    "G": Letter("s", "a life of expression and variety"),
    "H": Letter("s", "a life of study and inner search"),
    # J also stands for S, and K for U, in most pairs.
    "J": Letter("m", "ideals joined to inner wisdom"),
    "K": Letter("m", "practical effort joined to insight"),
    "Q": Letter("m", "care for others joined to hard work"),
    "R": Letter("m", "warmth joined to a gift for words"),
    "S": Letter("m", "kindness with a thoughtful side"),
    "T": Letter("m", "energy for work and for play"),
    "U": Letter("m", "steady work with a searching mind"),
    "V": Letter("m", "a lively mind with a serious depth"),
    "W": Letter("q", "a wide and balanced range of gifts"),
}, {
    "ss": ["Each of you has one clear calling; where they differ,",
           "you can cover each other's gaps."],
    "sm": ["One of you follows a single calling and one joins two;",
           "the broader one can help the other see new paths."],
    "sq": ["A single calling meets a wide range of gifts; share what",
           "you each do best, and your purpose will grow."],
    "mm": ["Your callings overlap in part; build on what you share",
           "and let each keep something of their own."],
    "mq": ["A well-joined pair of gifts meets a broad, balanced",
           "nature; you can take on a great deal together."],
    "qq": ["Both broadly gifted, you can turn your hands to almost",
           "anything; choose a shared aim and keep to it."],
    "same": ["You share the same calling, which gives you a common aim",
             "from the start; make room for each other's way."],
})

PASSAGE_C1 = [
    "Every chapter so far has looked at one side of your",
    "numbers. This last one looks at the whole: what /1xxxxxx",
    "and /2xxxxxx are each here to do, and where those aims",
    "meet.",
]

REMAP_6P1 = []
for x in "EFGH":
    REMAP_6P1.append(([x + "-S"], x + "-J"))
    REMAP_6P1.append(([x + "-U"], x + "-K"))
REMAP_6P1 += [
    (["J-S", "S-S"], "J-J"),
    (["J-U", "S-U"], "J-K"),
    (["K-U", "U-U"], "K-K"),
    (["S-T"], "J-T"),
    (["S-V"], "J-V"),
    (["S-W"], "J-W"),
    (["U-V"], "K-V"),
    (["U-W"], "K-W"),
]

# ---------------------------------------------------------------- building


def remap_table(key, table):
    for keys, becomes in table:
        if key in keys:
            key = becomes
    return key


def letters_of(chapter, with_err=False):
    return [x for x in chapter.letters if x != "ERR" or with_err]


def letter_sequence_passages(chapter, remap, pair_text, with_err=False):
    """Person passages and the pair passages of a chapter that uses the letter passage sequence."""
    passages = {}
    for letter in letters_of(chapter, with_err):
        lines = chapter.letters[letter].lines
        passages[chapter.body + letter] = lines
        passages[chapter.body + letter + "X"] = lines
    for first, second in pairs(letters_of(chapter)):
        key = remap(chapter.body + first + "-" + second)
        if key not in passages:
            passages[key] = pair_text(key)
    return passages


def pair_text_of(chapter):
    def text(key):
        first, second = key[len(chapter.body)], key[-1]
        return chapter.pair_lines(first, second)
    return text


def passages_2p6():
    plain = pair_text_of(CH_2P6)

    def text(key):
        if key == "26E-N":
            return PASSAGE_26E_N
        first, second = key[2], key[4]
        if first in GROUP_2P6 and second in GROUP_2P6 and GROUP_2P6[first] != GROUP_2P6[second]:
            return CH_2P6.pair_lines(first, second, GROUP_TRAIT_2P6[GROUP_2P6[first]],
                                     GROUP_TRAIT_2P6[GROUP_2P6[second]])
        return plain(key)
    return letter_sequence_passages(CH_2P6, remap_2p6, text)


def passages_2p4():
    plain = pair_text_of(CH_2P4)
    # Two "V" are classified as two "U", so V-V is never looked up.
    letters = letters_of(CH_2P4)
    passages = {}
    for letter in letters:
        passages["24" + letter] = CH_2P4.letters[letter].lines
        passages["24" + letter + "X"] = CH_2P4.letters[letter].lines
    for first, second in pairs(letters):
        if first == second == "V":
            continue
        key = remap_table("24" + first + "-" + second, REMAP_2P4)
        if key not in passages:
            passages[key] = PASSAGE_24J_U if key == "24J-U" else plain(key)
    return passages


def passages_3p2():
    chapter = CH_3P2
    passages = {}
    for letter in letters_of(chapter):
        passages["32" + letter] = chapter.letters[letter].lines
        passages["32" + letter + letter] = ["The two of you meet on the same ground here."] + chapter.letters[letter].lines
    for first, second in pairs(letters_of(chapter)):
        key = "32" + first + "-" + second
        key = ("32V-V" if key == "32T-T" else key) if first == second else remap_table(key, REMAP_3P2)
        if key not in passages:
            passages[key] = chapter.pair_lines(key[2], key[4])
    # The pair passage of equal letters is shown without names filled in;
    # 32V-V also serves T-V, which has them: it names nobody.
    for letter in letters_of(chapter):
        key = "32V-V" if letter == "T" else "32" + letter + "-" + letter
        passages[key] = [sentence("you share " + chapter.letters[key[2]].trait)] + chapter.closings["same"]
    for role in MAIN_ROLES:
        for level in MAIN_LEVELS:
            for number in MAIN_NUMBERS:
                passages["32" + role + level + str(number)] = main_number_passage(role, level, number)
    return passages


def passages_3p3():
    passages = {}
    for first, second in pairs(letters_of(CH_3P3)):
        key = remap_table("33" + first + "-" + second, REMAP_3P3)
        if key not in passages:
            passages[key] = CH_3P3.pair_lines(key[2], key[4])
    return passages


def passages_6p1():
    passages = {"C1": PASSAGE_C1}
    for first, second in pairs(letters_of(CH_6P1)):
        key = "61" + remap_table(first + "-" + second, REMAP_6P1)
        if key not in passages:
            passages[key] = CH_6P1.pair_lines(key[2], key[4])
    return passages


BASES = {
    "2P2": lambda: letter_sequence_passages(CH_2P2, lambda key: key, pair_text_of(CH_2P2), with_err=True),
    "2P1": lambda: letter_sequence_passages(CH_2P1, remap_2p1, pair_text_of(CH_2P1)),
    "2P4A": passages_2p4,
    "2P6": passages_2p6,
    "3P2A": passages_3p2,
    "3P3": passages_3p3,
    "6P1A": passages_6p1,
}


def check_line(key, line):
    names = line.count("/1") + line.count("/2")
    if len(line) + names * (NAME_WIDTH - PLACEHOLDER) > LINE_WIDTH:
        raise SystemExit(f"{key}: line too long once names are filled in: {line!r}")
    if line[:1] in ("X", "@", "#", "\\") or not line.strip():
        raise SystemExit(f"{key}: line would not read back as written: {line!r}")


def source_of(passages):
    out = []
    for key in sorted(passages):
        if len(key) > 6:
            raise SystemExit(f"key {key!r} is longer than 6 characters")
        out.append("")
        out.append("@" + key)
        for line in passages[key]:
            check_line(key, line)
            out.append(line)
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [arg for arg in args if arg != "--check"]
    folder = Path(args[0] if args else Path(__file__).resolve().parent.parent / "samples/textbase")
    stale = []
    for base, build in BASES.items():
        path = folder / (base + ".txt")
        text = path.read_text(encoding="utf-8")
        if MARKER not in text:
            raise SystemExit(f"{path}: no line {MARKER!r}")
        head = text.split(MARKER)[0].rstrip("\n") + "\n\n"
        passages = build()
        written = head + MARKER + "\n" + source_of(passages)
        if check:
            if written != text:
                stale.append(str(path))
            continue
        path.write_text(written, encoding="utf-8")
        print(f"{path}: {len(passages)} chapter passages")
    if stale:
        raise SystemExit("not what scripts/chapter-passages.py writes (run it to write them): " + ", ".join(stale))


if __name__ == "__main__":
    main()
