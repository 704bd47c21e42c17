/*
 * Holds the text of the built-in course as constant tables, with two small helpers over them. Each
 * level has its own lesson array, and COURSE_LEVELS ties those arrays to level ids, titles and
 * descriptions in course order. courseLessonCount walks that table, while lessonKey only joins the
 * two ids it is given and does not look them up. A new lesson therefore needs just an entry in its
 * array, but a new level needs an array, a COURSE_LEVELS entry and a larger array size.
 */
#include "learn/course/courseLevels.hpp"

namespace sparkbench {
namespace {

// The order matters, because later lessons build on the circuit of the first: the second speaks of
// "the resistor in your circuit" and the third of "your series loop". The long texts are adjacent
// literals that the compiler joins with nothing between them, so each piece must keep its trailing
// space where a word ends. The readings follow V = I × R: 9 V across 450 Ω gives 20 mA, and
// doubling the resistance to 900 Ω halves that to 10 mA.
const Lesson BASICS_LESSONS[] = {
    {
        .id = "light-an-led",
        .title = "Light an LED",
        .objective =
            "Wire a battery, a resistor, and an LED in a single series loop so the LED lights up.",
        .explanation = "Place a Battery, a Resistor, and an LED from the palette. Wire them in a "
                       "loop: battery's + terminal to the resistor, the resistor to the LED, and "
                       "the LED back to the battery's - terminal. The resistor limits current so "
                       "the LED doesn't burn out — that's the whole circuit.",
        .hint = "Every LED needs a resistor in series with it. Watch Diagnostics — it will warn "
                "you if one is missing.",
    },
    {
        .id = "ohms-law",
        .title = "Ohm's Law: V = I × R",
        .objective = "Add a Voltmeter across the resistor and an Ammeter in series, and see how "
                     "changing resistance changes both readings.",
        .explanation = "Ohm's law relates voltage, current, and resistance: V = I × R. Select the "
                       "resistor in your circuit and change its value in the Properties panel — "
                       "watch the Ammeter's current reading change (higher resistance, lower "
                       "current, for the same battery voltage).",
        .hint = "The Voltmeter has near-infinite resistance (it barely draws current); the Ammeter "
                "has near-zero resistance (it barely drops voltage) — that's what makes them "
                "measure without disturbing the circuit.",
    },
    {
        .id = "adding-a-switch",
        .title = "Adding a switch",
        .objective = "Add a Switch (or Pushbutton) in series so you can turn the LED on and off.",
        .explanation = "A switch is just a controllable break in the loop: closed, current flows; "
                       "open, it doesn't. Place a Switch anywhere in your series loop and toggle "
                       "it from the Properties panel (or click Toggle when it's selected).",
        .hint = "A Pushbutton defaults to open (off) — it's \"normally open,\" meant to be held "
                "closed rather than left on.",
    },
};

// These lessons go from one current path to two and then to a variable one. In series the
// resistances add up, so 4.4 V across two 220 Ω resistors drives 4.4 / 440 = 10 mA through both
// and drops 2.2 V on each. A divider likewise needs two resistances in series: with 9 V over a
// fixed 1 kΩ and a potentiometer set to 2 kΩ, the potentiometer drops 6 V, and at 1 kΩ it drops
// 4.5 V. Keep the potentiometer text in step with the simulator's two-terminal model.
const Lesson SERIES_PARALLEL_LESSONS[] = {
    {
        .id = "series-resistors",
        .title = "Resistors in series",
        .objective = "Wire two resistors in series and confirm (with an Ammeter) that the same "
                     "current flows through both.",
        .explanation = "In a series loop, there's only one path — so the same current flows "
                       "through every component in it. Voltage, on the other hand, divides between "
                       "them proportional to their resistance.",
        .hint = "Total series resistance is just the sum: two 220Ω resistors in series behave like "
                "one 440Ω resistor.",
    },
    {
        .id = "parallel-leds",
        .title = "LEDs in parallel",
        .objective = "Wire two LEDs (each with its own resistor) in parallel across the same "
                     "battery, so both light up independently.",
        .explanation =
            "Parallel branches each see the full source voltage, but current divides between them "
            "based on each branch's resistance. This is why each LED still needs its own resistor "
            "— one shared resistor for two parallel LEDs won't protect either of them correctly.",
        .hint = "If one LED is dimmer than the other, check that both branches have similar "
                "resistor values.",
    },
    {
        .id = "voltage-divider",
        .title = "Voltage dividers",
        .objective = "Use a Potentiometer to build a variable voltage divider, and read the "
                     "changing voltage with a Voltmeter.",
        .explanation = "A potentiometer has three terminals in real life, but this simulator "
                       "models it as a simple two-terminal variable resistor — drag its Resistance "
                       "slider/value in Properties and watch the Voltmeter reading change as the "
                       "resistance (and therefore the voltage drop across it) changes.",
        .hint = "A Rheostat behaves the same way for this purpose — it's just a potentiometer "
                "wired as a plain variable resistor.",
    },
};

// The texts describe how the simulator behaves and not just how real parts do, so a change to the
// diode thresholds, the terminal colours, the sensor model or the fuse toggle needs a matching
// change here. The sensor hint sends the reader back to the "Level 1 LED circuit", which relies on
// the basics level staying first and still building that circuit. Quotation marks inside the texts
// are escaped, and the symbols outside ASCII take several bytes each in UTF-8, so byte lengths
// exceed character counts.
const Lesson SEMICONDUCTORS_SENSORS_LESSONS[] = {
    // The simulation conducts from terminal 0 to terminal 1, so terminal 0 is the anode and
    // the hint names the terminals that way round.
    {
        .id = "diode-polarity",
        .title = "Diodes only conduct one way",
        .objective = "Wire a plain Diode into a circuit backwards and observe (via "
                     "Diagnostics/Ammeter) that no current flows.",
        .explanation = "A diode conducts once forward voltage exceeds its threshold (about 0.7V "
                       "for a standard diode, 0.3V for Schottky, and it varies by color for LEDs) "
                       "— and blocks current entirely in reverse. Flip your diode's orientation "
                       "(Rotate) and see the current drop to zero.",
        .hint = "Terminal 0 (green dot, +) is the anode/positive side; terminal 1 (red dot, −) is "
                "the cathode/negative side — current only flows from + to -.",
    },
    {
        .id = "sensors-as-resistors",
        .title = "Sensors that act as resistors",
        .objective = "Swap a plain resistor for a Photoresistor or Thermistor and see how "
                     "\"sensing\" is simulated here.",
        .explanation =
            "This simulator has no real light or temperature to sense — a Photoresistor, "
            "Thermistor, Force/Flex Sensor, Sound Sensor, and Gas Sensor are all modeled the same "
            "way as a resistor: you set their resistance directly in Properties to represent "
            "\"bright vs. dark,\" \"hot vs. cold,\" and so on.",
        .hint = "Try swapping a resistor for a Photoresistor in your Level 1 LED circuit, then "
                "change its resistance to see the LED dim.",
    },
    {
        .id = "protecting-circuits",
        .title = "Protecting a circuit",
        .objective =
            "Add a Fuse in series with your circuit, and see what happens when you \"blow\" it.",
        .explanation = "A Fuse is normally closed (intact) and lets current flow like a wire; "
                       "toggling it \"blown\" behaves like an open switch. Real fuses blow "
                       "automatically past a current rating — here it's a manual toggle for "
                       "exploring \"what happens if this circuit is protected.\"",
        .hint = "A Circuit Breaker works the same way but can be reset (toggled back closed) — a "
                "fuse conceptually can't.",
    },
};

// The code in the first lesson must agree with the default sketch of a new ESP32, since the text
// says that sketch already blinks D13. Its two delay(1000) calls keep the LED on for one second
// and off for one second, a cycle of two seconds. Some calls are split across literals, such as
// digitalWrite(D13, HIGH), and read correctly only because the pieces join. Pin names like SCL,
// SDA, TRIG and ECHO should match the labels on the canvas, which the last hint tells the reader
// to check.
const Lesson MICROCONTROLLERS_LESSONS[] = {
    {
        .id = "first-sketch",
        .title = "Your first sketch",
        .objective =
            "Wire an LED (with resistor) to an ESP32 GPIO pin and GND, and blink it from code.",
        .explanation =
            "Place an ESP32, wire an LED+resistor between one of its D pins and its GND pin. In "
            "the sketch editor: pinMode(D13, OUTPUT) in setup(), then digitalWrite(D13, "
            "HIGH)/delay(1000)/digitalWrite(D13, LOW)/delay(1000) in loop(). The default sketch on "
            "a new ESP32 already does exactly this on D13.",
        .hint = "A driven GPIO pin acts like a battery between that pin and the ESP32's GND — wire "
                "your LED's resistor to the pin and the LED's other leg to GND.",
    },
    {
        .id = "reading-input",
        .title = "Reading a button",
        .objective = "Wire a Pushbutton to a GPIO pin and light an LED only while it's held.",
        .explanation =
            "Use pinMode(pin, INPUT) and digitalRead(pin) to read a button's state in loop(), then "
            "digitalWrite another pin HIGH/LOW based on it. This is the same "
            "digitalRead/digitalWrite pair used for output, just reading instead of writing.",
        .hint = "Without a defined state, an input pin can read as floating (0/1 unpredictably) — "
                "wire the button clearly between the pin and a fixed rail so its state is always "
                "determined.",
    },
    {
        .id = "peripherals",
        .title = "Wiring a peripheral",
        .objective = "Wire an OLED display or Ultrasonic sensor to the ESP32's dedicated pins and "
                     "use it from code.",
        .explanation =
            "The OLED (SCL/SDA to the ESP32's matching SCL/SDA pins) supports display.* calls from "
            "your sketch. The Ultrasonic sensor (TRIG/ECHO) supports pulseIn() and its simulated "
            "Distance value (set in its own Properties, since there's no real physical "
            "environment). Both are otherwise solver-inert — they don't affect the electrical "
            "simulation, only what your sketch can read or draw.",
        .hint = "Check the component's pin labels on the canvas — peripherals use named pins (SCL, "
                "SDA, TRIG, ECHO...), not the plain +/- terminals most other parts use.",
    },
};

}  // namespace

// The level numbers are plain text inside the titles, so reordering the entries means editing the
// titles too. The array size is fixed at 4: a fifth entry does not compile until it is raised,
// whereas removing an entry without lowering it leaves a blank level at the end. The outer braces
// belong to std::array and the inner ones to the array it wraps. The lesson arrays must stay above
// this table, which names them.
const std::array<CourseLevel, 4> COURSE_LEVELS = {{
    {.id = "basics",
     .title = "Level 1 — Basics",
     .description = "Ohm's law and your first working circuit.",
     .lessons = BASICS_LESSONS},
    {.id = "series-parallel",
     .title = "Level 2 — Series & Parallel",
     .description = "How current and voltage split depending on how components are wired.",
     .lessons = SERIES_PARALLEL_LESSONS},
    {.id = "semiconductors-sensors",
     .title = "Level 3 — Semiconductors & Sensors",
     .description = "Diodes, sensors that act as variable resistors, and protecting a circuit.",
     .lessons = SEMICONDUCTORS_SENSORS_LESSONS},
    {.id = "microcontrollers",
     .title = "Level 4 — Microcontrollers",
     .description = "Programming an ESP32 to control and read the circuit around it.",
     .lessons = MICROCONTROLLERS_LESSONS},
}};

// Adds up the lessons at each call, so the total follows the tables without a constant to
// maintain. With three lessons in each of the four levels it gives 12.
std::size_t courseLessonCount() {
  std::size_t count = 0;
  for (const CourseLevel& level : COURSE_LEVELS) count += level.lessons.size();
  return count;
}

// Joins the ids as level, colon, lesson: "basics" and "light-an-led" give "basics:light-an-led".
// The ids in the tables contain no colon, so two different pairs cannot produce the same key; new
// ids should keep to that. Renaming an id changes the key, which then no longer equals one built
// before. Nothing is checked here, so unknown or empty ids are joined just the same.
std::string lessonKey(std::string_view levelId, std::string_view lessonId) {
  std::string key;
  // Room for both ids and the colon, 6 + 1 + 12 = 19 characters in that example, so the appends
  // need not grow the string.
  key.reserve(levelId.size() + 1 + lessonId.size());
  key.append(levelId).append(":").append(lessonId);
  return key;
}

}  // namespace sparkbench
