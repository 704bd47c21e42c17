-- The integer, text and float loops of bench/sketchRuntime.cpp (loopPasses/integer, text and
-- float) in Lua 5.4, 100,000 iterations a pass, for comparison. Run: lua5.4 bench/loopPasses.lua
local function step(a, i) return a + i % 7 end

local function integer()
  local total = 0
  for i = 0, 99999 do
    total = step(total, i)
    if total > 1000000 then total = total - 1000000 end
  end
  return total
end

local function text()
  local total = 0
  for i = 0, 99999 do
    local s = "n" .. i
    total = total + #s
  end
  return total
end

local function float()
  local x = 1.0
  for i = 0, 99999 do x = x * 1.000001 - 0.5 / 3.0 + 0.25 end
  return x
end

for _, case in ipairs({{"integer", integer}, {"text", text}, {"float", float}}) do
  local times = {}
  local result
  for r = 1, 5 do
    local start = os.clock()
    for _ = 1, 20 do result = case[2]() end
    times[r] = (os.clock() - start) * 1000 / 20
  end
  table.sort(times)
  print(string.format("%s: %.3f ms per pass (median of 5), result %s", case[1], times[3], result))
end
