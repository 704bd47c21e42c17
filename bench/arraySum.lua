-- The array loop of bench/sketchRuntime.cpp (loopPasses/array) in Lua 5.4: a 100-element
-- array summed 100,000 times. Run: lua5.4 bench/arraySum.lua
local values = {}
for i = 0, 99 do values[i + 1] = i end
local total = 0
local start = os.clock()
for pass = 1, 100000 do
  local sum = 0
  for i = 1, 100 do sum = sum + values[i] end
  total = sum
end
local seconds = os.clock() - start
print(string.format("total %d, %.3f ms per 100,000 element reads", total, seconds * 1000 / 100))
