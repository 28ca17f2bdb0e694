<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Statistics</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>Statistics</h2>
<p>Port: <span id="port"><!--#var sspvar_counters_tag_value 0--></span></p>
<table id="counters" border="1">
<tr><th colspan="2">TX</th></tr>
<tr><td>TX Octets</td><td><!--#var sspvar_counters_tag_value 1--></td></tr>
<tr><td>TX UnicastPkts</td><td><!--#var sspvar_counters_tag_value 2--></td></tr>
<tr><td>TX NonUnicastPkts</td><td><!--#var sspvar_counters_tag_value 3--></td></tr>
<tr><td>TX Discards</td><td><!--#var sspvar_counters_tag_value 4--></td></tr>
<tr><td>TX Errors</td><td><!--#var sspvar_counters_tag_value 5--></td></tr>
<tr><td>TX QLength</td><td><!--#var sspvar_counters_tag_value 6--></td></tr>
<tr><th colspan="2">RX</th></tr>
<tr><td>RX Octets</td><td><!--#var sspvar_counters_tag_value 7--></td></tr>
<tr><td>RX UnicastPkts</td><td><!--#var sspvar_counters_tag_value 8--></td></tr>
<tr><td>RX NonUnicastPkts</td><td><!--#var sspvar_counters_tag_value 9--></td></tr>
<tr><td>RX Discards</td><td><!--#var sspvar_counters_tag_value 10--></td></tr>
<tr><td>RX Errors</td><td><!--#var sspvar_counters_tag_value 11--></td></tr>
<tr><td>RX UnknownProtos</td><td><!--#var sspvar_counters_tag_value 12--></td></tr>
<tr><th colspan="2">Summary</th></tr>
<tr><td>DropEvents</td><td><!--#var sspvar_counters_tag_value 13--></td></tr>
<tr><td>MulticastPkts</td><td><!--#var sspvar_counters_tag_value 14--></td></tr>
<tr><td>BroadcastPkts</td><td><!--#var sspvar_counters_tag_value 15--></td></tr>
<tr><td>UndersizePkts</td><td><!--#var sspvar_counters_tag_value 16--></td></tr>
<tr><td>OversizePkts</td><td><!--#var sspvar_counters_tag_value 17--></td></tr>
<tr><td>Fragments</td><td><!--#var sspvar_counters_tag_value 18--></td></tr>
<tr><td>Jabbers</td><td><!--#var sspvar_counters_tag_value 19--></td></tr>
<tr><td>Collisions</td><td><!--#var sspvar_counters_tag_value 20--></td></tr>
<tr><td>CRCAlignErr</td><td><!--#var sspvar_counters_tag_value 21--></td></tr>
<tr><td>TotalOctets</td><td><!--#var sspvar_counters_tag_value 22--></td></tr>
<tr><td>TotalPkts</td><td><!--#var sspvar_counters_tag_value 23--></td></tr>
<tr><td>64 BytePkts</td><td><!--#var sspvar_counters_tag_value 24--></td></tr>
<tr><td>65-127 BytePkts</td><td><!--#var sspvar_counters_tag_value 25--></td></tr>
<tr><td>128-255 BytePkts</td><td><!--#var sspvar_counters_tag_value 26--></td></tr>
<tr><td>256-511 BytePkts</td><td><!--#var sspvar_counters_tag_value 27--></td></tr>
<tr><td>512-1023 BytePkts</td><td><!--#var sspvar_counters_tag_value 28--></td></tr>
<tr><td>1024-1518 BytePkts</td><td><!--#var sspvar_counters_tag_value 29--></td></tr>
</table>
<form name="refresh" method="post" action="counters.cgi">
<input type="hidden" name="port" value="<!--#var sspvar_counters_tag_value 0-->">
<p><input type="submit" value="Refresh"></p>
</form>
</body>
</html>
