-- wrk script for the back-end benchmarks: the call named by the CALL environment variable,
-- with session tickets of the seeded players (bench-ticket-0 .. bench-ticket-999).
local call = os.getenv("CALL") or "top10"
local players = tonumber(os.getenv("PLAYERS") or "1000000")
local headers = { ["Content-Type"] = "application/json" }

local function ticket(i)
  return "bench-ticket-" .. i
end

local function post(path, body, t)
  headers["X-Authorization"] = t
  return wrk.format("POST", path, headers, body)
end

function init(args)
  math.randomseed(os.time() + math.floor(os.clock() * 1000000))
end

function request()
  if call == "health" then
    return wrk.format("GET", "/health")
  elseif call == "update" then
    local v = math.random(0, 100000)
    return post("/Client/UpdatePlayerStatistics",
      '{"Statistics":[{"StatisticName":"Default","Value":' .. v .. '}]}', ticket(math.random(0, 999)))
  elseif call == "top10" then
    return post("/Client/GetLeaderboard", '{"StatisticName":"Default","StartPosition":0,"MaxResultsCount":10}',
      ticket(math.random(0, 999)))
  elseif call == "page" then
    local start = math.random(0, players - 100)
    return post("/Client/GetLeaderboard",
      '{"StatisticName":"Default","StartPosition":' .. start .. ',"MaxResultsCount":100}', ticket(math.random(0, 999)))
  elseif call == "around" then
    return post("/Client/GetLeaderboardAroundPlayer", '{"StatisticName":"Default","MaxResultsCount":10}',
      ticket(math.random(0, 999)))
  elseif call == "friends" then
    return post("/Client/GetFriendLeaderboard",
      '{"StatisticName":"Default","StartPosition":0,"MaxResultsCount":100}', ticket(0))
  elseif call == "friendsAround" then
    return post("/Client/GetFriendLeaderboardAroundPlayer", '{"StatisticName":"Default","MaxResultsCount":10}',
      ticket(0))
  end
end

local errors = 0
function response(status, headers, body)
  if status ~= 200 then errors = errors + 1 end
end

function done(summary, latency, requests)
  io.write(string.format("RESULT call=%s rps=%.0f p50_ms=%.2f p99_ms=%.2f non2xx=%d errors=%d\n", call,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
